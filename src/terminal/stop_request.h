// SIGINT, SIGTERM and SIGHUP as a request to stop, for a job that ends by itself and must
// still finish its work (record writes what it found): while a StopRequest lives, those
// signals only set a flag, and interrupt a wait in poll or sleep.
#ifndef ZARVEL_TERMINAL_STOP_REQUEST_H_
#define ZARVEL_TERMINAL_STOP_REQUEST_H_

#include <signal.h>

#include <array>

namespace zarvel {

class StopRequest {
 public:
  // Installs the handlers; a signal the program was told to ignore stays ignored.
  StopRequest();
  // Puts the previous handlers back.
  ~StopRequest();
  StopRequest(const StopRequest&) = delete;
  StopRequest& operator=(const StopRequest&) = delete;

  // Whether one of the signals has come since the request was made.
  bool asked() const;

 private:
  std::array<struct sigaction, 3> previous_;
};

}  // namespace zarvel

#endif  // ZARVEL_TERMINAL_STOP_REQUEST_H_
