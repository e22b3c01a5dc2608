// Refusing what a script or a log would destroy or never reach.
#include "TK/tk_output_target.h"

#include "TK/tk_exception.h"
#include "platform/output_target.h"
#include "platform/path_text.h"

void tk_refuse_unwritable_target(const std::string& path, const char* role,
                                 const char* folder_text) {
  const platform::output_target target = platform::examine_output_target(path);
  if (platform::is_writable_target(target)) return;
  if (target.kind == platform::output_target_kind::directory && !target.through_link)
    throw tk_exception(folder_text, tk_error);
  throw tk_exception(std::string(role) + " '" + platform::path_for_display(path) + "' is " +
                         platform::describe_output_target(target) + ", not a regular file.",
                     tk_error);
}
