/*
 * Builds the program's shared context: the compiled build settings, tables over the embedded web
 * assets and icons, and an optional directory of web files named by ORV_WEB_DIR. buildOnLargeStack
 * runs that build on a thread with an 8 MiB stack and waits for it. The thread writes the result
 * into the caller's optional and reports an exception only through a flag, so no exception crosses
 * the thread boundary.
 */
#include "orv/host/app_context.h"

#include <pthread.h>

#include <exception>

#include "orv/host/data_dirs.h"
#include "orv/host/embedded_tables.h"

namespace orv::host {

AppContext buildAppContext() {
  AppContext context;
  context.config = compiledBuildConfig();
  context.assets = std::make_unique<AssetTable>(embedded::webAssets());
  context.icons = std::make_unique<AssetTable>(embedded::icons());
  // An empty ORV_WEB_DIR counts as unset, so diskAssets stays empty and the embedded tables alone
  // serve the interface.
  if (auto dir = processEnv("ORV_WEB_DIR"); dir && !dir->empty()) context.diskAssets.emplace(*dir);
  return context;
}

namespace {

struct BuildJob {
  std::optional<AppContext>* out;
  bool panicked = false;
};

void* runBuild(void* arg) {
  auto* job = static_cast<BuildJob*>(arg);
  try {
    job->out->emplace(buildAppContext());
  } catch (...) {
    job->panicked = true;
  }
  return nullptr;
}

}  // namespace

BuildOutcome buildOnLargeStack(std::optional<AppContext>& out) {
  BuildJob job{&out};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return BuildOutcome::threadFailed;
  // If the stack size is refused, no thread is started and threadFailed is returned; the build
  // never runs on a default-sized stack.
  const bool sized = pthread_attr_setstacksize(&attr, 8u * 1024u * 1024u) == 0;
  pthread_t thread;
  const bool created = sized && pthread_create(&thread, &attr, runBuild, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) return BuildOutcome::threadFailed;
  pthread_setname_np(thread, "orv-context");
  // Joining before reading job is required: job lives on this stack and the thread writes both
  // job.panicked and out.
  pthread_join(thread, nullptr);
  return job.panicked ? BuildOutcome::panicked : BuildOutcome::built;
}

}  // namespace orv::host
