#include "desktop/x11/input/grabbed_keys.h"

namespace os2::desktop::x11 {

GrabbedKeys::Steps GrabbedKeys::raw_event(uint8_t keycode, bool press) {
  Steps steps;
  settle(steps);
  if (press) {
    m_press_answer[keycode] = Answer::none;
    return steps;
  }
  if (m_grabbed && keycode == m_grab_key) {
    m_grab_release_seen = true;
  } else if (!m_grabbed && m_sent[keycode]) {
    // The real key went up at the focused program; so does the one sent on.
    m_sent.reset(keycode);
    steps.add({Step::Kind::release, keycode});
  }
  return steps;
}

void GrabbedKeys::answered(uint8_t keycode, bool swallowed, bool from_xtest) {
  m_press_answer[keycode] = swallowed ? Answer::swallowed : Answer::passed_on;
  m_from_xtest[keycode] = from_xtest;
}

GrabbedKeys::Steps GrabbedKeys::grabbed(uint8_t keycode, bool press, uint16_t state) {
  Steps steps;
  const bool ends_grab = !press && m_grabbed && keycode == m_grab_key;
  if (!ends_grab) settle(steps);
  if (press) {
    const Answer answer = m_press_answer[keycode];
    m_press_answer[keycode] = Answer::none;
    if (m_withheld[keycode] || m_sent[keycode]) return steps;  // a repeat
    if (answer == Answer::swallowed) {
      m_withheld.set(keycode);
      if (!m_grabbed) {
        // This press started the grab.
        m_grabbed = true;
        m_grab_key = keycode;
        m_grab_release_seen = false;
        m_grab_from_xtest = m_from_xtest[keycode];
      }
      return steps;
    }
    if (m_grabbed) {
      keep({Step::Kind::press, keycode, state}, steps);
      return steps;
    }
    // This press started the grab and goes on: the grab ends at once.
    steps.add({Step::Kind::end_grab, 0});
    if (m_from_xtest[keycode]) {
      steps.add({Step::Kind::press_to_focus, keycode, state});
      return steps;
    }
    steps.add({Step::Kind::press, keycode});
    m_sent.set(keycode);
    return steps;
  }
  if (m_withheld[keycode]) {
    m_withheld.reset(keycode);
  } else if (m_grabbed) {
    keep({Step::Kind::release, keycode, state}, steps);
  } else {
    // Brought before the server took an earlier end of the grab.
    steps.add(release_of(keycode, state));
  }
  if (ends_grab) end_grab(steps);
  return steps;
}

// The grab key's raw release came and this next key event is not the grab's
// release: the server had no grab left, so nothing more is brought.
void GrabbedKeys::settle(Steps& steps) {
  if (!m_grab_release_seen) return;
  end_grab(steps);
}

// Once the grab is over, the server sends releases to the focused program
// again, also those of claimed keys still held (known limit).
void GrabbedKeys::end_grab(Steps& steps) {
  m_grabbed = false;
  m_grab_release_seen = false;
  m_withheld.reset();
  send_kept(steps);
}

void GrabbedKeys::keep(Step step, Steps& steps) {
  if (m_kept_count == m_kept.size()) {
    // Too many: end the grab and send everything on now.
    steps.add({Step::Kind::end_grab, 0});
    end_grab(steps);
    if (step.kind == Step::Kind::press) {
      steps.add(step);
      m_sent.set(step.keycode);
    } else {
      steps.add(release_of(step.keycode, step.state));
    }
    return;
  }
  m_kept[m_kept_count++] = step;
}

GrabbedKeys::Step GrabbedKeys::release_of(uint8_t keycode, uint16_t state) {
  if (!m_sent[keycode]) return {Step::Kind::release_to_focus, keycode, state};
  m_sent.reset(keycode);
  return {Step::Kind::release, keycode, state};
}

void GrabbedKeys::send_kept(Steps& steps) {
  for (std::size_t i = 0; i < m_kept_count; ++i) {
    const Step step = m_kept[i];
    if (step.kind == Step::Kind::press) {
      // A key still held on an XTest keyboard (the grab's keys came from
      // one; the keys during a grab carry no device) cannot be pressed
      // through XTest again.
      bool released_later = false;
      for (std::size_t j = i + 1; j < m_kept_count; ++j) {
        released_later = released_later || (m_kept[j].kind == Step::Kind::release && m_kept[j].keycode == step.keycode);
      }
      if (m_grab_from_xtest && !released_later) {
        steps.add({Step::Kind::press_to_focus, step.keycode, step.state});
        continue;
      }
      steps.add(step);
      m_sent.set(step.keycode);
    } else {
      steps.add(release_of(step.keycode, step.state));
    }
  }
  m_kept_count = 0;
}

void GrabbedKeys::reset() {
  m_press_answer.fill(Answer::none);
  m_withheld.reset();
  m_sent.reset();
  m_grabbed = false;
  m_grab_key = 0;
  m_grab_release_seen = false;
  m_grab_from_xtest = false;
  m_kept_count = 0;
}

}  // namespace os2::desktop::x11
