// The message queue an action keeps for the time of its work: created for the
// calling thread on the desktop's anchor block, destroyed on every way out,
// and only when this object created it (a thread that already had a queue
// keeps it).
#pragma once

#include <os2/pm.h>

class ActionQueue {
 public:
  ActionQueue() : m_hab(WinQueryAnchorBlock(HWND_DESKTOP)), m_hmq(WinCreateMsgQueue(m_hab, 0)) {}
  ~ActionQueue() {
    if (m_hmq != NULLHANDLE) WinDestroyMsgQueue(m_hmq);
  }
  ActionQueue(const ActionQueue&) = delete;
  ActionQueue& operator=(const ActionQueue&) = delete;

  HAB hab() const { return m_hab; }

 private:
  HAB m_hab;
  HMQ m_hmq;
};
