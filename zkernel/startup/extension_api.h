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
/* A kernel value and a kernel cursor: handed out and taken back, never read. */
typedef struct zarquine_value zarquine_value_t;
typedef struct zarquine_cursor zarquine_cursor_t;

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

/* A procedure's body: the call's context and its argument values (as many
 * as argument_count gives). The cursor it gives is the CALL's result set
 * (null: none); an error set on the context fails the CALL with it. */
typedef zarquine_cursor_t* (*zarquine_procedure_callback_t)(zarquine_context_t* context,
                                                            zarquine_value_t** arguments);

/* A stored procedure for every database, implemented by a callback, as
 * create_procedure takes it. The name is 1 to 128 characters, the first a
 * letter, a digit or '_'. Flags: bit 1 marks a result that stays the same
 * within one statement, bit 0 one that depends only on the arguments. The
 * two texts are not kept. */
typedef struct zarquine_procedure {
  char const* name;
  int32_t min_arguments;
  int32_t max_arguments;
  char const* arguments_text;
  char const* description;
  int32_t reserved_1;
  int32_t flags;
  int32_t reserved_2;
  void* user_data;
  zarquine_procedure_callback_t callback;
} zarquine_procedure_t;

typedef struct zarquine_api {
  int32_t version;
  /* 1 to 3: registration of functions and procedures */
  zarquine_api_not_offered_t create_function;
  /* A procedure of the context's database when the context has one (a call
   * of a procedure), else of every database (the entry of an extension). */
  int (*create_procedure)(zarquine_context_t* context, zarquine_procedure_t procedure);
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
  /* 11 to 18: SQL on the context's database and cursors. A text of length
   * -1 runs up to its zero. The count and the cursor go where the last
   * pointer points, when it is not null; a cursor stays the context's until
   * release_object or the context's end. A failed statement gives
   * ZARQUINE_ERROR_SQL and its message through last_error_message; a
   * context without a database ZARQUINE_ERROR_INTERNAL. Bind values stand
   * for the `?` of the text in order; a null one is NULL. */
  int (*execute)(zarquine_context_t* context, char const* sql, int64_t length, int64_t* count);
  int (*execute_with_binds)(zarquine_context_t* context, char const* sql, int64_t length,
                            zarquine_value_t** binds, int64_t bind_count, int64_t* count);
  int (*select)(zarquine_context_t* context, char const* sql, int64_t length, zarquine_cursor_t** cursor);
  int (*select_with_binds)(zarquine_context_t* context, char const* sql, int64_t length,
                           zarquine_value_t** binds, int64_t bind_count, zarquine_cursor_t** cursor);
  zarquine_api_not_offered_t cursor_from_values;
  zarquine_api_not_offered_t cursor_from_json;
  zarquine_api_not_offered_t cursor_from_source;
  void (*release_object)(zarquine_context_t* context, zarquine_cursor_t* cursor);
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
