// Checked handles for the window system's objects. A handle carries a kind
// tag, a generation and a slot index, so a handle of another kind, a freed
// handle or a made-up value is recognised as invalid instead of reaching a
// reused slot:
//
//   bits 28..31 kind   bits 16..27 generation   bits 0..15 slot index (1..)
//
// Freed slots are reused oldest first and only once many are free, so a stale
// handle does not soon become valid again; the generation makes the rare
// reuse visible too. The table is not locked: its owner's mutex guards it.
#pragma once

#include <os2/types.h>

#include <deque>
#include <memory>
#include <vector>

namespace os2::pm {

enum class HandleKind : ULONG {
  window = 1,
  queue = 2,
  anchor = 3,
  enumeration = 4,
  presentation_space = 5,
  // Other programs' windows: handed out by the desktop backend, never stored
  // in a HandleTable (see desktop/backend.h).
  foreign_window = 6,
};

template <typename T>
class HandleTable {
 public:
  explicit HandleTable(HandleKind kind) : m_kind(static_cast<ULONG>(kind)) {}

  // Stores the object and returns its handle, or NULLHANDLE when every slot
  // is taken.
  LHANDLE add(std::unique_ptr<T> object) {
    ULONG index = 0;
    if (m_free.size() > kReuseAfterFree || (m_slots.size() >= kMaxSlots && !m_free.empty())) {
      index = m_free.front();
      m_free.pop_front();
    } else if (m_slots.size() < kMaxSlots) {
      m_slots.emplace_back();
      index = static_cast<ULONG>(m_slots.size());
    } else {
      return NULLHANDLE;
    }
    Slot& slot = m_slots[index - 1];
    slot.object = std::move(object);
    return make_handle(index, slot.generation);
  }

  // The object of a live handle of this table, else null.
  T* find(LHANDLE handle) const {
    const Slot* slot = slot_of(handle);
    return slot != nullptr ? slot->object.get() : nullptr;
  }

  // Frees the handle; the object is returned to the caller.
  std::unique_ptr<T> remove(LHANDLE handle) {
    Slot* slot = const_cast<Slot*>(slot_of(handle));
    if (slot == nullptr) return nullptr;
    std::unique_ptr<T> object = std::move(slot->object);
    slot->generation = slot->generation % kMaxGeneration + 1;
    m_free.push_back(handle & kIndexMask);
    return object;
  }

  // Calls f(handle, object&) for every live object, in slot order.
  template <typename F>
  void for_each(F&& f) const {
    for (size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i].object) f(make_handle(static_cast<ULONG>(i + 1), m_slots[i].generation), *m_slots[i].object);
    }
  }

  size_t size() const { return m_slots.size() - m_free.size(); }

 private:
  static constexpr ULONG kIndexMask = 0xFFFF;
  static constexpr ULONG kMaxSlots = 0xFFFF;
  static constexpr ULONG kMaxGeneration = 0xFFF;
  // A freed slot waits until this many others are free before it is reused.
  static constexpr size_t kReuseAfterFree = 1024;

  struct Slot {
    ULONG generation = 1;
    std::unique_ptr<T> object;
  };

  LHANDLE make_handle(ULONG index, ULONG generation) const {
    return (m_kind << 28) | (generation << 16) | index;
  }

  const Slot* slot_of(LHANDLE handle) const {
    if ((handle >> 28) != m_kind) return nullptr;
    ULONG index = handle & kIndexMask;
    ULONG generation = (handle >> 16) & kMaxGeneration;
    if (index == 0 || index > m_slots.size()) return nullptr;
    const Slot& slot = m_slots[index - 1];
    if (slot.generation != generation || !slot.object) return nullptr;
    return &slot;
  }

  ULONG m_kind;
  std::vector<Slot> m_slots;
  std::deque<ULONG> m_free;
};

}  // namespace os2::pm
