#pragma once
// The download object: fetches one file over HTTP(S) in the background, described by a task
// record, and reports through an event routine called on a thread of its own. libcurl does the
// transfer on a second thread (the connection), so the events go on while a connection is slow to
// stop: past the stop wait it is reported abandoned (event 9), and joined before event 4.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "crypto/digest.h"
#include "text/text.h"

namespace quorvel {

inline constexpr int kDownloadTaskKind = 4096;
inline constexpr std::size_t kDownloadHeadBytes = 1024;

// The events the routine receives, with their value, by their numbers.
enum class DownloadEvent : int {
  TransferStarted = 3,      // value: total size in bytes, 0 when unknown
  TaskEnded = 4,            // always the last event of a task
  ConnectionAbandoned = 9,  // a connection did not stop within stopWait
};

using DownloadEventRoutine = std::function<int(DownloadEvent event, std::int32_t value)>;

// The task record, with the defaults it has when the program starts.
struct TaskParam {
  int kind = 1;                       // kDownloadTaskKind marks a download
  Text source;                        // URL of the file
  std::filesystem::path target;       // where the file is written
  int connections = 1;                // parallel connections (one is used)
  int rateLimit = 0;                  // bytes per second, 0: none
  int connectTimeout = 20000;         // milliseconds
  int sendTimeout = 20000;            // milliseconds
  int receiveTimeout = 20000;         // milliseconds without data before the transfer fails
  int stopWait = 1000;                // milliseconds a connection gets to stop when told
  int receiveBlock = 20480;           // bytes read at a time
  DownloadEventRoutine eventRoutine;  // may be empty
  // Bounds of the whole transfer: a larger answer (announced or arriving) and one still running
  // after the deadline fail. 0 for either: no bound.
  std::int64_t sizeLimit = 256LL << 20;
  int totalTimeout = 600000;  // milliseconds
  // PEM certificates https is checked against instead of the system's (tests only).
  std::string caCertificates;
};

// How the last task ended; complete only for a whole, successful transfer.
struct DownloadResult {
  bool ended = false;       // a task has run and ended
  bool stopped = false;     // stopped by Stop() or by destruction of the object
  bool abandoned = false;   // its connection did not stop within the stop wait
  bool transferOk = false;  // the transfer itself reported no error
  long httpStatus = 0;      // final status, 0 when no answer arrived
  std::int64_t bytesReceived = 0;
  std::int64_t announcedSize = -1;  // Content-Length of the answer, -1 when none was given
  std::string error;                // what went wrong, for diagnostics
  // Computed while the bytes arrive, so the file is never read back: the digests of everything
  // written and its first bytes (at most kDownloadHeadBytes), for the format check.
  Digests digests;
  Bytes head;

  // A 2xx answer transferred without error, at least one byte, and all announced bytes.
  bool Complete() const;
};

// What the update window needs of a download object; tests put a scripted one in its place.
class DownloadObject {
 public:
  virtual ~DownloadObject() = default;
  // Starts the task in the background. False, and no event, when it cannot be added: not a
  // download task, an address that is not http or https, no target, or a task still running.
  virtual bool AddTask(const TaskParam& task) = 0;
  // Tells the running task to stop: its file is removed and it ends with event 4, its result
  // marked stopped. Returns at once; nothing when no task runs.
  virtual void Stop() = 0;
  // Bytes received by the running (or last) task.
  virtual std::int64_t BytesReceived() const = 0;
  // Bytes per second over the last moments of the running task; 0 when none runs.
  virtual double CurrentSpeed() const = 0;
  // How the last task ended; meaningful from its event 4 on.
  virtual DownloadResult LastResult() const = 0;
};

class CurlDownloadObject final : public DownloadObject {
 public:
  CurlDownloadObject();
  // Stops a running task (it still ends with event 4) and waits for its event thread.
  ~CurlDownloadObject() override;
  CurlDownloadObject(const CurlDownloadObject&) = delete;
  CurlDownloadObject& operator=(const CurlDownloadObject&) = delete;

  bool AddTask(const TaskParam& task) override;
  std::int64_t BytesReceived() const override;
  double CurrentSpeed() const override;
  DownloadResult LastResult() const override;

  // Tells the running task to stop. Its connection gets the task's stop wait; one that does not
  // stop in time is abandoned (event 9). Event 4 follows either way. Returns at once.
  void Stop() override;
  // Waits until the running task has delivered event 4 and its routine has returned; true when
  // no task is running any more.
  bool WaitForTaskEnd(int timeoutMs);

  struct Shared;  // state shared with the task's threads; outlives an abandoned connection

 private:
  void JoinFinishedTask();

  std::shared_ptr<Shared> shared_;
  std::thread events_;  // the task's event thread
};

}  // namespace quorvel
