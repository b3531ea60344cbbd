/*
 * Cleans and joins paths as text and words system errors. JoinPath puts a separator between its
 * elements and leaves the rest to CleanPath, and AbsolutePath joins a relative path to the current
 * directory in the same way. PathError takes its reason from ErrnoText.
 */
#include "utils/path.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace utils {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." cancels the name before it but not another "..", so "../../x" stays whole. With
      // nothing to cancel, a rooted path drops it: "/a/../../b" becomes "/b".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out.append(parts[k]);
  }
  if (out.empty()) out = ".";
  return out;
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return "";
  if (a.empty()) return CleanPath(b);
  if (b.empty()) return CleanPath(a);
  std::string joined(a);
  joined += '/';
  joined.append(b);
  return CleanPath(joined);
}

std::string JoinPath(std::string_view a, std::string_view b, std::string_view c) {
  // If a and b are both empty, the inner call gives "", and the outer one then cleans c alone.
  return JoinPath(JoinPath(a, b), c);
}

Result<std::string> AbsolutePath(std::string_view path) {
  if (!path.empty() && path.front() == '/') return CleanPath(path);
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    // ERANGE means the buffer was too small, so it is doubled and the call repeated; any other
    // errno ends the loop.
    if (errno != ERANGE) return Error("getwd: " + ErrnoText(errno));
    buf.resize(buf.size() * 2);
  }
  return JoinPath(buf.data(), path);
}

std::string ErrnoText(int errnum) {
  std::string text = std::strerror(errnum);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

Error PathError(std::string_view op, std::string_view path, int errnum) {
  std::string msg(op);
  msg += ' ';
  msg.append(path);
  msg += ": ";
  msg += ErrnoText(errnum);
  // The number travels with the text, so callers can test the cause without parsing the message.
  return Error(std::move(msg), errnum);
}

}  // namespace utils
