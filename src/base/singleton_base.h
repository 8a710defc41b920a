#pragma once

// The base of the process-wide singletons of the shared libraries.

#include <memory>
#include <mutex>

namespace base {

// T derives from SingletonBase<T> and is created with its default
// constructor on the first Instance() call; it then lives until process
// exit, when it is deleted through its virtual destructor.
template <typename T>
class SingletonBase {
 public:
  SingletonBase(const SingletonBase&) = delete;
  SingletonBase& operator=(const SingletonBase&) = delete;

  // The single T; callers never delete it. Safe to call from several
  // threads at once: the once-flag lets only one of them create it.
  static T* Instance() {
    std::call_once(once_, [] { instance_.reset(new T()); });
    return instance_.get();
  }

 protected:
  SingletonBase() = default;
  // Pure, so that the template alone cannot be instantiated; it has a body
  // because every derived destructor runs through it.
  virtual ~SingletonBase() = 0;

 private:
  static inline std::unique_ptr<T> instance_;
  static inline std::once_flag once_;
};

template <typename T>
SingletonBase<T>::~SingletonBase() {}

}  // namespace base
