/* An extension library for the SQL tests of extension procedures: its entry
 * registers the procedures below for every database, after checking the
 * result codes of refused registrations (a mismatch fails the load with the
 * case's name). The procedures work through the host's SQL functions. */
#include <stdio.h>
#include <string.h>

#include "zkernel/startup/extension_api.h"

static zarquine_api_t const* g_api;

__attribute__((visibility("default"))) void zarquine_extension_bind_api(zarquine_api_t const* api) {
  g_api = api;
}

/* SELECT ?, ?, ... with one column per argument; no result for none. */
static zarquine_cursor_t* ext_echo(zarquine_context_t* context, zarquine_value_t** arguments) {
  int const count = g_api->argument_count(context);
  char sql[64] = "SELECT ?";
  zarquine_cursor_t* cursor = NULL;
  if (count == 0) return NULL;
  for (int i = 1; i < count; ++i) strcat(sql, ", ?");
  if (g_api->select_with_binds(context, sql, -1, arguments, count, &cursor) != ZARQUINE_OK)
    g_api->set_error(context, g_api->last_error_message(context), -1);
  return cursor;
}

static zarquine_cursor_t* ext_fail(zarquine_context_t* context, zarquine_value_t** arguments) {
  (void)arguments;
  g_api->set_error(context, "refused by the extension, and more", 24);
  return NULL;
}

/* Adds its argument to the table ext_log and answers the table's row count. */
static zarquine_cursor_t* ext_log(zarquine_context_t* context, zarquine_value_t** arguments) {
  int64_t changed = -1;
  zarquine_cursor_t* cursor = NULL;
  if (g_api->execute_with_binds(context, "INSERT INTO ext_log VALUES (?)", -1, arguments, 1, &changed) !=
      ZARQUINE_OK) {
    g_api->set_error(context, g_api->last_error_message(context), -1);
    return NULL;
  }
  if (changed != 1) {
    g_api->set_error(context, "the insert counted no record", -1);
    return NULL;
  }
  if (g_api->execute(context, "UPDATE ext_log SET v = v", 24, NULL) != ZARQUINE_OK ||
      g_api->select(context, "SELECT COUNT(*) FROM ext_log;   the rest is not read", 29, &cursor) !=
          ZARQUINE_OK)
    g_api->set_error(context, g_api->last_error_message(context), -1);
  return cursor;
}

/* A failing statement: the host's message, passed on as this call's error. */
static zarquine_cursor_t* ext_bad_sql(zarquine_context_t* context, zarquine_value_t** arguments) {
  zarquine_cursor_t* cursor = NULL;
  (void)arguments;
  if (g_api->select(context, "SELECT * FROM nosuch_table", -1, &cursor) != ZARQUINE_ERROR_SQL || cursor)
    g_api->set_error(context, "a failed select did not give ZARQUINE_ERROR_SQL", -1);
  else
    g_api->set_error(context, g_api->last_error_message(context), -1);
  return NULL;
}

/* Two cursors: the first is released, the second is the result. */
static zarquine_cursor_t* ext_second(zarquine_context_t* context, zarquine_value_t** arguments) {
  zarquine_cursor_t* first = NULL;
  zarquine_cursor_t* second = NULL;
  (void)arguments;
  if (g_api->select(context, "SELECT 1", -1, &first) != ZARQUINE_OK ||
      g_api->select(context, "SELECT 2", -1, &second) != ZARQUINE_OK) {
    g_api->set_error(context, g_api->last_error_message(context), -1);
    return NULL;
  }
  g_api->release_object(context, first);
  return second;
}

static zarquine_cursor_t* ext_local(zarquine_context_t* context, zarquine_value_t** arguments) {
  zarquine_cursor_t* cursor = NULL;
  (void)arguments;
  g_api->select(context, "SELECT 'local'", -1, &cursor);
  return cursor;
}

static zarquine_procedure_t procedure(char const* name, int minimum, int maximum,
                                      zarquine_procedure_callback_t callback) {
  zarquine_procedure_t made;
  memset(&made, 0, sizeof made);
  made.name = name;
  made.min_arguments = minimum;
  made.max_arguments = maximum;
  made.arguments_text = "";
  made.callback = callback;
  return made;
}

/* Called inside a CALL: registers ext_local for the CALL's database only. */
static zarquine_cursor_t* ext_define(zarquine_context_t* context, zarquine_value_t** arguments) {
  int const code = g_api->create_procedure(context, procedure("ext_local", 0, 0, &ext_local));
  char text[64];
  (void)arguments;
  if (code != ZARQUINE_OK) {
    snprintf(text, sizeof text, "create_procedure gave %d", code);
    g_api->set_error(context, text, -1);
  }
  return NULL;
}

struct refusal {
  char const* name;
  int expected;
};

__attribute__((visibility("default"))) void zarquine_extension_init(zarquine_context_t* context) {
  static struct refusal const refusals[] = {
      {"-starts_with_a_hyphen", ZARQUINE_ERROR_BAD_NAME},
      {"", ZARQUINE_ERROR_BAD_NAME},
      {NULL, ZARQUINE_ERROR_NULL_ARGUMENT},
      {"EXT_ECHO", ZARQUINE_ERROR_EXISTS},
      {"fts_search", ZARQUINE_ERROR_EXISTS},
  };
  int code = g_api->create_procedure(context, procedure("ext_echo", 0, 3, &ext_echo));
  if (code == ZARQUINE_OK) code = g_api->create_procedure(context, procedure("ext_fail", 0, 0, &ext_fail));
  if (code == ZARQUINE_OK) code = g_api->create_procedure(context, procedure("ext_log", 1, 1, &ext_log));
  if (code == ZARQUINE_OK)
    code = g_api->create_procedure(context, procedure("ext_bad_sql", 0, 0, &ext_bad_sql));
  if (code == ZARQUINE_OK)
    code = g_api->create_procedure(context, procedure("ext_second", 0, 0, &ext_second));
  if (code == ZARQUINE_OK)
    code = g_api->create_procedure(context, procedure("ext_define", 0, 0, &ext_define));
  if (code != ZARQUINE_OK) {
    g_api->set_error(context, "a procedure was not registered", -1);
    return;
  }
  if (g_api->create_procedure(NULL, procedure("no_context", 0, 0, &ext_fail)) !=
          ZARQUINE_ERROR_NULL_ARGUMENT ||
      g_api->create_procedure(context, procedure("no_callback", 0, 0, NULL)) !=
          ZARQUINE_ERROR_NULL_ARGUMENT) {
    g_api->set_error(context, "a registration without a context or a callback", -1);
    return;
  }
  for (size_t i = 0; i < sizeof refusals / sizeof refusals[0]; ++i)
    if (g_api->create_procedure(context, procedure(refusals[i].name, 0, 0, &ext_fail)) !=
        refusals[i].expected) {
      g_api->set_error(context, refusals[i].name ? refusals[i].name : "(null name)", -1);
      return;
    }
  /* An entry runs for no database: its SQL has nowhere to run. */
  if (g_api->execute(context, "SELECT 1", -1, NULL) != ZARQUINE_ERROR_INTERNAL ||
      strcmp(g_api->last_error_message(context), "Internal error.") != 0)
    g_api->set_error(context, "SQL without a database", -1);
}
