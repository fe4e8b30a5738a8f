// WinMessageBox: shown by the desktop backend, from any thread, also one
// without a message queue.
#include <os2/pm.h>

#include "desktop/backend.h"

namespace {

// The caption of a box given none.
constexpr const char* kDefaultCaption = "Error";

}  // namespace

ULONG WinMessageBox(HWND /*hwndParent*/, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow,
                    ULONG flStyle) {
  const os2::desktop::MessageBoxRequest request{
      pszCaption != nullptr ? pszCaption : kDefaultCaption,
      pszText != nullptr ? pszText : "",
      idWindow,
      flStyle,
      hwndOwner,
  };
  ULONG answer = MBID_ERROR;
  os2::pm::run_answering_sends([&] { answer = os2::desktop::backend().message_box(request); });
  return answer;
}
