// plumvane: joins the parts of a multi-file Oracle export dump into one dump.
#include <cstdio>

#include "merge/interrupt_cleanup.h"
#include "merge/merge_run.h"

int main(int argc, char** argv) {
  install_interrupt_cleanup();
  return run_merge(argc, argv, stdout, stderr);
}
