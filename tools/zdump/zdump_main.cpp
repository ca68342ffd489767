#include "tools/zdump/zdump_entry.h"

int main(int argc, char** argv) {
  return ZCLI::zdumpMain(argc, argv);
}
