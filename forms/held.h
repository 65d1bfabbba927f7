#pragma once

#include "forms/types.h"

namespace forms {

// A counted reference: it takes a reference on an object when it is made and gives it back
// when it goes out of scope, on the normal and on the error path alike. The object keeps the
// count; ownership stays where it is.
template <class Object>
class Held {
 public:
  [[gnu::always_inline]] explicit Held(Object& object) : object_(&object) { object_->addRef(); }
  [[gnu::always_inline]] ~Held() { object_->release(); }

  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  Object* operator->() const { return object_; }
  Object& operator*() const { return *object_; }

 private:
  Object* object_;
};

}  // namespace forms
