/*
 * Builds a worker from a log level and a directory path it does not check.
 */
#include "space_worker/space_worker.h"

namespace space_worker {

SpaceWorker NewSpaceWorker(utils::LogVerbose verbose, const std::string& workDir) {
  SpaceWorker worker;
  worker.Log = utils::Logger{verbose};
  worker.WorkDir = workDir;
  return worker;
}

}  // namespace space_worker
