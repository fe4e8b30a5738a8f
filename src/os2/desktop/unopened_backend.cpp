#include "desktop/unopened_backend.h"

#include <chrono>
#include <thread>

#include "desktop/shared/event_log.h"

namespace os2::desktop {

ULONG UnopenedBackend::message_box(const MessageBoxRequest& request) {
  write_to_stderr(box_report(request));
  append_to_event_log(box_event_line(request));
  return MBID_OK;
}

void UnopenedBackend::beep(ULONG frequency, ULONG duration) {
  append_to_event_log(beep_event_line(frequency, duration));
  std::this_thread::sleep_for(std::chrono::milliseconds(duration));
}

}  // namespace os2::desktop
