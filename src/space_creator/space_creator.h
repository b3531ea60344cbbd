// Creation of a new space below the work directory.
#pragma once

#include <cstdint>
#include <string>

#include "utils/error.h"
#include "utils/logger.h"

namespace space_creator {

// The first server of a new space.
struct ServerProps {
  std::string Name;  // alias: inventory key, default host, vars file stem
  std::string Host;  // SSH address
  uint16_t Port = 0;
  std::string User;
};

struct SpaceCreator {
  utils::Logger Log;    // the run's logger, owned by the creator
  std::string WorkDir;  // absolute, clean

  // Makes the space name below WorkDir with its whole scaffold. Fails with
  // "Папка \"<name>\" уже существует\n" when the directory exists; other
  // failures carry the file system's text. Nothing is rolled back.
  utils::Error CreateSpace(const std::string& name, const ServerProps& props);
};

SpaceCreator NewSpaceCreator(utils::LogVerbose verbose, const std::string& workDir);

}  // namespace space_creator
