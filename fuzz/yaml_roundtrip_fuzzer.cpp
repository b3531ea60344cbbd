// Records built from arbitrary bytes (any texts, ports, booleans), written
// fresh, must read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "yaml_fuzz_support.h"

namespace {

// Hands out the input piece by piece: texts end at a 0xFF byte or the end.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool more() const { return p_ < end_; }
  // Yields 0 once the input is spent, so a record cut short is still filled in.
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  std::string text() {
    std::string s;
    while (p_ < end_ && *p_ != 0xFF) s += static_cast<char>(*p_++);
    // The ending 0xFF is skipped so that the next read starts behind it; two in a row therefore
    // give an empty text.
    if (p_ < end_) ++p_;
    return s;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz_support::WorkDir();
  Input in(data, size);

  types::tHostsConfig config;
  types::Playbook play;
  play.Hosts = in.text();
  play.GatherFacts = in.byte() & 1;
  while (in.more()) {
    // Taking the choice consumes at least one byte per pass, which is what ends the loop; bytes 0,
    // 3 and 6 all choose a host.
    switch (in.byte() % 3) {
      case 0: {
        std::string name = in.text();
        types::THostProps props;
        props.Host = in.text();
        props.Port = static_cast<uint16_t>(in.byte() << 8 | in.byte());
        props.User = in.text();
        props.Interpreter = in.text();
        // A name drawn twice replaces the earlier host, so the comparison below sees the last one.
        config.Ungrouped.Hosts[name] = props;
        break;
      }
      case 1: {
        types::Task task;
        task.Name = in.text();
        task.IncludeVars = in.text();
        play.PreTasks.push_back(task);
        break;
      }
      default:
        play.Roles.push_back(in.text());
    }
  }

  // The records are the program's own here, not a foreign file, so a write error aborts without
  // any allowance for a refusal.
  if (types::WriteHosts(dir, config)) std::abort();
  auto hosts = types::ReadHosts(dir);
  if (!hosts || hosts->Ungrouped.Hosts != config.Ungrouped.Hosts) std::abort();

  if (types::WritePlaybook(dir, play)) std::abort();
  auto back = types::ReadPlaybook(dir);
  if (!back || !fuzz_support::SamePlay(*back, play)) std::abort();
  return 0;
}
