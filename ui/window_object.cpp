/*
 * Keeps one process-wide list of live objects' addresses, which marks join and leave and lookups
 * search, under one mutex.
 */
#include "window_object.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace ap::ui {

namespace {

struct LiveObjects {
  std::mutex mutex;
  std::vector<const void*> objects;
  std::atomic<std::size_t> messagesForGone = 0;
};

LiveObjects& Live() {
  // Built at the first call, so even a mark made during static initialisation finds it ready.
  static LiveObjects live;
  return live;
}

}  // namespace

WindowObjectLife::WindowObjectLife(const void* object) : object_(object) {
  const std::lock_guard lock(Live().mutex);
  Live().objects.push_back(object);
}

WindowObjectLife::~WindowObjectLife() {
  const std::lock_guard lock(Live().mutex);
  auto& objects = Live().objects;
  // The constructor put the address in, so find never yields end(), which erase must not get.
  objects.erase(std::find(objects.begin(), objects.end(), object_));
}

bool WindowObjectLife::Alive(const void* object) {
  {
    const std::lock_guard lock(Live().mutex);
    const auto& objects = Live().objects;
    if (std::find(objects.begin(), objects.end(), object) != objects.end()) return true;
  }
  // Atomic, so it needs no lock.
  ++Live().messagesForGone;
  return false;
}

std::size_t WindowObjectLife::MessagesForGoneObjects() { return Live().messagesForGone; }

}  // namespace ap::ui
