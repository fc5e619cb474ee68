#pragma once
// Weak handles to scene objects. A Ref reads null once its object has been
// freed, so holders never touch a destroyed object.
#include <memory>
#include <type_traits>

namespace Tarnwick::Platform {

// Shared by everything the scene owns; the scene frees the token with the object.
class Object {
public:
    Object() : life_(std::make_shared<char>(0)) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::weak_ptr<const void> LifeToken() const { return life_; }

private:
    std::shared_ptr<char> life_;
};

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) life_ = static_cast<const Object*>(p)->LifeToken();
    }
    // Only where a U* converts to a T* (up the hierarchy); RefCast checks the other way.
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    T* get() const { return ptr_ && !life_.expired() ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { ptr_ = nullptr; life_.reset(); }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const void> life_;
};

// The checked cast: null unless the object is a T (and still alive).
template <typename T, typename U>
Ref<T> RefCast(const Ref<U>& ref) {
    return Ref<T>(dynamic_cast<T*>(ref.get()));
}

}  // namespace Tarnwick::Platform
