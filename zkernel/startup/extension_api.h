/* The binary interface between the kernel and an extension library, usable
 * from C and C++. An extension library exports two plain functions:
 *
 *   void zarquine_extension_bind_api(zarquine_api_t const* api);
 *   void <entry>(zarquine_context_t* context);   default entry name:
 *                                                "zarquine_extension_init"
 *
 * The loader calls the first with the kernel's host function table (one
 * read-only table per process, which the extension may keep), then the entry
 * with a context of its own. The entry reports failure only through
 * set_error; its result is not used. No class crosses the interface: only
 * opaque handles, integers and UTF-8 texts (a length of -1 means "up to the
 * terminating zero").
 *
 * The table is a record of native fields: `version` (int32, always 2), then
 * the 49 entries as function pointers in the order below, each aligned as the
 * platform aligns a pointer. An entry that the kernel does not offer yet is
 * null; an extension tests an entry before it calls it. */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZARQUINE_API_VERSION 2

typedef struct zarquine_context zarquine_context_t;

/* The result codes of the registration and SQL host functions. */
typedef enum ZarquineResultCode {
  ZARQUINE_OK = 0,
  ZARQUINE_ERROR_NULL_ARGUMENT = 1,
  ZARQUINE_ERROR_BAD_NAME = 2,
  ZARQUINE_ERROR_EXISTS = 3,
  ZARQUINE_ERROR_MISUSE = 4,
  ZARQUINE_ERROR_PARSE = 5,
  ZARQUINE_ERROR_BAD_TYPE = 6,
  ZARQUINE_ERROR_NOT_CALLABLE = 7,
  ZARQUINE_ERROR_NO_LANGUAGE = 8,
  ZARQUINE_ERROR_NO_MEMORY = 9,
  ZARQUINE_ERROR_SQL = 10,
  ZARQUINE_ERROR_INTERNAL = 11
} ZarquineResultCode;

/* Type codes of function results, array elements and values. */
enum {
  ZARQUINE_TYPE_ARRAY = 1,
  ZARQUINE_TYPE_BOOL = 2,
  ZARQUINE_TYPE_BYTES = 3,
  ZARQUINE_TYPE_DATE = 4,
  ZARQUINE_TYPE_DATETIME = 5,
  ZARQUINE_TYPE_DOUBLE = 6,
  ZARQUINE_TYPE_INT64 = 7,
  ZARQUINE_TYPE_INTEGER = 7,
  ZARQUINE_TYPE_MONEY = 8,
  ZARQUINE_TYPE_NULL = 9,
  ZARQUINE_TYPE_TEXT = 10,
  ZARQUINE_TYPE_TIME = 11,
  ZARQUINE_TYPE_UINT64 = 12,
  ZARQUINE_TYPE_VARIANT = 13
};

/* The place of an entry the kernel does not offer yet (always null). */
typedef void (*zarquine_api_not_offered_t)(void);

typedef struct zarquine_api {
  int32_t version;
  /* 1 to 3: registration of functions and procedures */
  zarquine_api_not_offered_t create_function;
  zarquine_api_not_offered_t create_procedure;
  zarquine_api_not_offered_t create_script_procedure;
  /* 4, 5: the extensions folder beside the kernel and the user's one */
  char const* (*extensions_folder)(void);
  char const* (*user_extensions_folder)(void);
  /* 6 to 10: the call context */
  int (*argument_count)(zarquine_context_t* context);
  void* (*aggregate_context)(zarquine_context_t* context, int64_t size);
  void* (*user_data)(zarquine_context_t* context);
  char const* (*last_error_message)(zarquine_context_t* context);
  int (*set_error)(zarquine_context_t* context, char const* text, int64_t length);
  /* 11 to 18: SQL on the context's database and cursors */
  zarquine_api_not_offered_t execute;
  zarquine_api_not_offered_t execute_with_binds;
  zarquine_api_not_offered_t select;
  zarquine_api_not_offered_t select_with_binds;
  zarquine_api_not_offered_t cursor_from_values;
  zarquine_api_not_offered_t cursor_from_json;
  zarquine_api_not_offered_t cursor_from_source;
  zarquine_api_not_offered_t release_object;
  /* 19 to 31: value constructors */
  zarquine_api_not_offered_t value_new_array;
  zarquine_api_not_offered_t value_new_bytes;
  zarquine_api_not_offered_t value_new_bool;
  zarquine_api_not_offered_t value_new_date;
  zarquine_api_not_offered_t value_new_datetime;
  zarquine_api_not_offered_t value_new_double;
  zarquine_api_not_offered_t value_new_int64;
  zarquine_api_not_offered_t value_new_money;
  zarquine_api_not_offered_t value_new_money16;
  zarquine_api_not_offered_t value_new_text;
  zarquine_api_not_offered_t value_new_text16;
  zarquine_api_not_offered_t value_new_time;
  zarquine_api_not_offered_t value_new_uint64;
  /* 32 to 46: value release and readers */
  zarquine_api_not_offered_t release_value;
  zarquine_api_not_offered_t value_is_null;
  zarquine_api_not_offered_t value_type;
  zarquine_api_not_offered_t value_array_count;
  zarquine_api_not_offered_t value_array_item;
  zarquine_api_not_offered_t value_bytes;
  zarquine_api_not_offered_t value_bool;
  zarquine_api_not_offered_t value_date;
  zarquine_api_not_offered_t value_datetime;
  zarquine_api_not_offered_t value_double;
  zarquine_api_not_offered_t value_int64;
  zarquine_api_not_offered_t value_time;
  zarquine_api_not_offered_t value_uint64;
  zarquine_api_not_offered_t value_text;
  zarquine_api_not_offered_t value_text16;
  /* 47, 48: memory; a block taken with a context is freed with it */
  void* (*malloc_block)(zarquine_context_t* context, int64_t size);
  void (*free_block)(zarquine_context_t* context, void* block);
  /* 49: moves the user's extensions folder; null restores the default */
  void (*set_user_extensions_folder)(char const* path);
} zarquine_api_t;

typedef void (*zarquine_extension_bind_api_t)(zarquine_api_t const* api);
typedef void (*zarquine_extension_entry_t)(zarquine_context_t* context);

#ifdef __cplusplus
}
#endif
