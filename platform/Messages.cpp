#include "platform/Messages.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t kFirstRegisteredMessage = 0xC000;

// Window handles travel through the same 16-bit protocol fields as bitmaps.
constexpr uint32_t kMaxWindows = 65535;

// Only ASCII letters fold: names are protocol identifiers, and folding by the
// current locale would let two processes disagree on a number.
std::string FoldCase(const char* name) {
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

class MessageRegistry {
 public:
  uint32_t Register(const char* name) {
    std::string key = FoldCase(name);
    std::lock_guard lock(mutex_);
    const uint32_t next =
        kFirstRegisteredMessage + static_cast<uint32_t>(numbers_.size());
    return numbers_.try_emplace(std::move(key), next).first->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, uint32_t> numbers_;
};

struct Window {
  TWindowProc proc;
  void* context;
  void* native;
};

// Slot i holds handle i + 1; freed handles are reused lowest first so they stay
// small.
class WindowTable {
 public:
  HWND Add(const Window& window) {
    std::lock_guard lock(mutex_);
    HWND handle = 0;
    if (!freed_.empty()) {
      handle = freed_.top();
      freed_.pop();
    } else if (slots_.size() < kMaxWindows) {
      slots_.emplace_back();
      handle = static_cast<HWND>(slots_.size());
    } else {
      return 0;
    }
    slots_[handle - 1] = window;
    return handle;
  }

  bool Remove(HWND handle) {
    std::lock_guard lock(mutex_);
    std::optional<Window>* slot = Find(handle);
    if (slot == nullptr) return false;
    slot->reset();
    freed_.push(handle);
    return true;
  }

  // A copy, so the caller can run the procedure without holding the lock.
  std::optional<Window> Get(HWND handle) {
    std::lock_guard lock(mutex_);
    std::optional<Window>* slot = Find(handle);
    return slot != nullptr ? *slot : std::nullopt;
  }

 private:
  std::optional<Window>* Find(HWND handle) {
    if (handle == 0 || handle > slots_.size()) return nullptr;
    std::optional<Window>& slot = slots_[handle - 1];
    return slot ? &slot : nullptr;
  }

  std::mutex mutex_;
  std::vector<std::optional<Window>> slots_;
  std::priority_queue<HWND, std::vector<HWND>, std::greater<>> freed_;
};

// Never destroyed: plug-ins may still send or destroy while the process exits.
MessageRegistry& Messages() {
  static MessageRegistry* const registry = new MessageRegistry;
  return *registry;
}

WindowTable& Windows() {
  static WindowTable* const table = new WindowTable;
  return *table;
}

}  // namespace

extern "C" {

uint32_t TeskRegisterWindowMessage(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  return Messages().Register(name);
}

HWND TeskCreateWindow(TWindowProc proc, void* context, void* native) {
  if (proc == nullptr) return 0;
  return Windows().Add(Window{proc, context, native});
}

bool TeskDestroyWindow(HWND window) { return Windows().Remove(window); }

bool TeskIsWindow(HWND window) { return Windows().Get(window).has_value(); }

void* TeskWindowNative(HWND window) {
  const std::optional<Window> found = Windows().Get(window);
  return found ? found->native : nullptr;
}

intptr_t TeskSendMessage(HWND window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) {
  // The lock is released before the call: procedures send messages of their
  // own and create or destroy windows, which would otherwise deadlock.
  const std::optional<Window> target = Windows().Get(window);
  if (!target) return 0;
  return target->proc(target->context, window, message, wParam, lParam);
}

}  // extern "C"
