/* A small extension library for the loader's tests. Each entry that runs
 * appends one line to the file named by ZARQUINE_TEST_EXTENSION_LOG: the path
 * of this library's file, then " failing" for the entry that reports an
 * error. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zkernel/startup/extension_api.h"

static zarquine_api_t const* g_api;

static void log_line(char const* note) {
  char const* log = getenv("ZARQUINE_TEST_EXTENSION_LOG");
  Dl_info info;
  if (!log || !dladdr((void*)&log_line, &info) || !info.dli_fname) return;
  FILE* file = fopen(log, "a");
  if (!file) return;
  fprintf(file, "%s%s\n", info.dli_fname, note);
  fclose(file);
}

__attribute__((visibility("default"))) void zarquine_extension_bind_api(zarquine_api_t const* api) {
  g_api = api;
}

/* Uses the host functions that an entry call offers and reports what did not
 * work as its error. */
__attribute__((visibility("default"))) void zarquine_extension_init(zarquine_context_t* context) {
  char const* problem = NULL;
  if (!g_api || g_api->version != ZARQUINE_API_VERSION) {
    problem = "no host table of version 2";
  } else if (g_api->argument_count(context) != 0 || g_api->user_data(context) != NULL) {
    problem = "an entry call has arguments or user data";
  } else if (strcmp(g_api->last_error_message(context), "") != 0) {
    problem = "a new context has a last error message";
  } else {
    unsigned char* block = g_api->malloc_block(context, 16);
    void* aggregate = g_api->aggregate_context(context, 8);
    if (!block || block[15] != 0 || !aggregate || g_api->aggregate_context(context, 0) != aggregate)
      problem = "the context gives no zero-filled blocks";
    /* The context frees the aggregate block and the block left unfreed. */
    g_api->free_block(context, g_api->malloc_block(context, 4));
  }
  if (problem && g_api) {
    g_api->set_error(context, problem, -1);
    return;
  }
  log_line("");
}

__attribute__((visibility("default"))) void test_failing_entry(zarquine_context_t* context) {
  log_line(" failing");
  g_api->set_error(context, "the test extension refuses to start, and more", 35);
}
