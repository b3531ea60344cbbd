// The fixed files every new space gets, embedded into the program from
// resources/scaffold/ at build time. They are written out unchanged.
#pragma once

#include <string_view>

namespace space_creator {

extern const std::string_view kGitignore;      // .gitignore
extern const std::string_view kEditorconfig;   // .editorconfig
extern const std::string_view kQvDatetime;     // library/qv.datetime.sh
extern const std::string_view kQvRestore;      // library/qv.restore.sh
extern const std::string_view kQvSethostname;  // library/qv.sethostname.sh

}  // namespace space_creator
