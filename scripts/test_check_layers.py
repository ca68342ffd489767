#!/usr/bin/env python3
"""Tests of the layer check on small made-up trees (run by `make check`)."""
import sys
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402


def faults(tree, allowed=()):
    """The checker's faults for a tree given as {path: text}."""
    return check_layers.layer_faults(list(tree), tree.__getitem__, list(allowed))


def including(*targets):
    return "".join(f'#include "{target}"\n' for target in targets)


class WingTest(unittest.TestCase):
    def test_an_include_up_to_a_higher_wing_fails(self):
        found = faults({"zkernel/storage/cache/cache.cpp": "// cache\n" + including("zkernel/sql/parser/lexer.h")})
        self.assertEqual(len(found), 1, found)
        self.assertIn("zkernel/storage/cache/cache.cpp:2:", found[0])
        self.assertIn("storage wing may not include zkernel/sql/parser/lexer.h", found[0])

    def test_includes_of_the_own_wing_and_lower_ones_pass(self):
        tree = {
            "zkernel/catalog/tables/table.cpp": including(
                "zkernel/catalog/fields/field_imp.h",  # same wing, another folder
                "zkernel/catalog/tables/table.h",  # same folder
                "zkernel/storage/volumes/db_storage.h",  # lower wing
                "zshared/foundation/strings/string.h"),  # lower layer
        }
        self.assertEqual(faults(tree), [])

    def test_an_allowed_upward_include_passes(self):
        tree = {"zkernel/catalog/fields/fld_text.cpp": including("zkernel/sql/expressions/enode.h")}
        allowed = [("zkernel/catalog/fields/", "zkernel/sql/expressions/", "fields compile formulas")]
        self.assertEqual(faults(tree, allowed), [])

    def test_the_allowance_covers_only_its_pair_of_prefixes(self):
        tree = {
            "zkernel/catalog/fields/fld_text.cpp": including("zkernel/sql/functions/function_registry.h"),
            "zkernel/catalog/tables/table.cpp": including("zkernel/sql/expressions/enode.h"),
        }
        allowed = [("zkernel/catalog/fields/", "zkernel/sql/expressions/", "fields compile formulas")]
        found = faults(tree, allowed)
        self.assertEqual(len(found), 3, found)  # two includes, and the entry neither uses
        self.assertTrue(any("fld_text.cpp:1:" in fault for fault in found), found)
        self.assertTrue(any("table.cpp:1:" in fault for fault in found), found)

    def test_an_allowance_no_include_uses_fails(self):
        allowed = [("zkernel/catalog/fields/", "zkernel/sql/expressions/", "fields compile formulas")]
        found = faults({"zkernel/catalog/fields/fld_text.cpp": ""}, allowed)
        self.assertEqual(len(found), 1, found)
        self.assertIn("no longer used", found[0])

    def test_a_kernel_source_outside_every_wing_fails(self):
        found = faults({"zkernel/odds/helper.h": ""})
        self.assertEqual(len(found), 1, found)
        self.assertIn("not in a wing", found[0])

    def test_a_header_the_kernel_does_not_compile_is_not_read(self):
        self.assertEqual(faults({"zkernel/odds/notes.txt": including("zkernel/sql/parser/lexer.h")}), [])


class LayerTest(unittest.TestCase):
    def test_a_lower_layer_may_not_include_the_kernel(self):
        found = faults({"zshared/values/core/value.cpp": including("zkernel/base/context/client_context.h")})
        self.assertEqual(len(found), 1, found)
        self.assertIn("zshared/values/ may not include", found[0])

    def test_layers_of_one_rank_may_not_include_each_other(self):
        found = faults({"zshared/quon/core/object.h": including("zshared/values/core/i_value.h")})
        self.assertEqual(len(found), 1, found)

    def test_a_higher_layer_may_include_the_kernel_and_tests_are_not_checked(self):
        tree = {
            "zserver/net/session.cpp": including("zkernel/startup/kernel_start.h"),
            "tests/zkernel/storage/cache/cache_test.cpp": including("zkernel/sql/parser/lexer.h"),
        }
        self.assertEqual(faults(tree), [])


class ToolsLayerTest(unittest.TestCase):
    def test_the_tools_may_include_the_server_the_kernel_and_each_other(self):
        tree = {
            "tools/zcli/zcli_runner.cpp": including(
                "tools/console/console_output.h",  # the shared part of the tools
                "zserver/net/session.h",  # the layer below
                "zkernel/sql/sessions/sql_database.h",
                "zshared/quon/runtime/warnings.h"),
        }
        self.assertEqual(faults(tree), [])

    def test_the_server_and_the_kernel_may_not_include_the_tools(self):
        tree = {
            "zserver/net/session.cpp": including("tools/options/args.h"),
            "zkernel/startup/kernel_start.cpp": including("tools/console/console_output.h"),
        }
        found = faults(tree)
        self.assertEqual(len(found), 2, found)
        self.assertTrue(all("may not include tools/" in fault for fault in found), found)

    def test_the_tools_may_not_include_the_plugins(self):
        found = faults({"tools/zcli/zcli_main.cpp": including("plugins/duckdb/duckdb_extension.h")})
        self.assertEqual(len(found), 1, found)
        self.assertIn("tools/ may not include", found[0])


if __name__ == "__main__":
    unittest.main()
