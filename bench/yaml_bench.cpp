// Times reading, changing (one host added) and writing hosts.yml for
// inventories of 1,000, 10,000 and 100,000 hosts, against libyaml alone
// parsing the same text, and the peak memory of each size (each size runs
// in a child process of its own). Usage: yaml_bench [sizes...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <yaml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "types/hosts.h"
#include "utils/filesystem.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The inventory as the tool writes it, hosts in name order.
std::string inventory(int hosts) {
  // The text is built as a string rather than through the writer, so libyaml and the reader are
  // given identical bytes.
  std::string s = "# vi: set tabstop=2 shiftwidth=2 expandtab :\n---\nungrouped:\n  hosts:\n";
  std::vector<int> ids(static_cast<size_t>(hosts));
  for (int i = 0; i < hosts; ++i) ids[static_cast<size_t>(i)] = i;
  for (int i : ids) {
    s += "    host-" + std::to_string(i) + ":\n";
    // The three low octets are the host number in base 256, so addresses stay distinct across the
    // default sizes: host 70000 gives 70000 / 65536 = 1, 273 % 256 = 17 and 70000 % 256 = 112,
    // that is 10.1.17.112.
    s += "      ansible_host: 10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) +
         "." + std::to_string(i % 256) + "\n";
    s += "      ansible_port: " + std::to_string(22 + i % 3) + "\n";
    s += "      ansible_user: deploy\n";
    s += "      ansible_python_interpreter: /usr/bin/python3\n";
  }
  return s;
}

double libyamlParse(const std::string& text) {
  auto start = Clock::now();
  yaml_parser_t parser;
  yaml_parser_initialize(&parser);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  yaml_event_t event;
  for (;;) {
    if (!yaml_parser_parse(&parser, &event)) std::abort();
    // The type is copied out first because yaml_event_delete clears the event.
    bool end = event.type == YAML_STREAM_END_EVENT;
    yaml_event_delete(&event);
    if (end) break;
  }
  yaml_parser_delete(&parser);
  return secondsSince(start);
}

struct Times {
  // Starting far above a plausible time lets the first round's std::min replace each value.
  double libyaml = 1e9, read = 1e9, write = 1e9;
};

void runSize(int hosts, const std::string& dir, int fd) {
  const std::string text = inventory(hosts);
  Times best;
  const int rounds = hosts >= 100000 ? 3 : 5;
  for (int r = 0; r < rounds; ++r) {
    // Written anew each round, outside the timed parts, because the previous round's WriteHosts
    // left added-host in the file.
    if (utils::WriteStringFile(dir + "/hosts.yml", text)) std::abort();
    best.libyaml = std::min(best.libyaml, libyamlParse(text));
    auto start = Clock::now();
    auto config = types::ReadHosts(dir);
    if (!config) std::abort();
    best.read = std::min(best.read, secondsSince(start));
    // The clock restarts here, so the write figure covers the change in memory as well as
    // WriteHosts.
    start = Clock::now();
    config->Ungrouped.Hosts["added-host"] = {"10.9.9.9", 22, "root", "/usr/bin/python3"};
    if (types::WriteHosts(dir, *config)) std::abort();
    best.write = std::min(best.write, secondsSince(start));
  }
  // ru_maxrss is the high-water mark of the whole process and never falls, which is why a size
  // must not share a process with a larger one.
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  char line[256];
  int n = std::snprintf(line, sizeof line, "%d %zu %.4f %.4f %.4f %ld\n", hosts, text.size(), best.libyaml,
                        best.read, best.write, ru.ru_maxrss);
  // A line this short goes into the pipe in one piece, so the parent's single read gets it whole.
  if (write(fd, line, static_cast<size_t>(n)) != n) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {1000, 10000, 100000};
  if (argc > 1) {
    sizes.clear();
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  }
  char tmpl[] = "/tmp/tamrosk-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  const std::string dir = tmpl;

  std::printf("%8s %10s %10s %10s %10s %12s %14s %10s\n", "hosts", "bytes", "libyaml s", "read s", "write s",
              "read+write s", "(r+w)/libyaml", "peak MB");
  double previous = 0;
  for (int hosts : sizes) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      runSize(hosts, dir, fds[1]);
      // _exit skips the flushing of stdio buffers: the table header may still sit in the buffer
      // copied by fork, and exit would print it a second time.
      _exit(0);
    }
    // With the parent's copy of the write end closed, a child that aborts before reporting makes
    // read return 0 instead of blocking forever.
    close(fds[1]);
    char buf[256] = {};
    ssize_t got = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got <= 0) return 1;
    int h;
    size_t bytes;
    double lib, rd, wr;
    long rss;
    std::sscanf(buf, "%d %zu %lf %lf %lf %ld", &h, &bytes, &lib, &rd, &wr, &rss);
    std::printf("%8d %10zu %10.4f %10.4f %10.4f %12.4f %14.2f %10.1f", h, bytes, lib, rd, wr, rd + wr,
                (rd + wr) / lib, rss / 1024.0);
    // Compares with the size run just before: for 10,000 hosts after 1,000, about x10 means the
    // time grows linearly.
    if (previous > 0) std::printf("   x%.1f over the previous size", (rd + wr) / previous);
    std::printf("\n");
    previous = rd + wr;
  }
  // rmdir takes only an empty directory, so the file goes first.
  unlink((dir + "/hosts.yml").c_str());
  rmdir(dir.c_str());
  return 0;
}
