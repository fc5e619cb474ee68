/*
 * Checks which conversions between Ref types compile and what RefCast yields at run time. The
 * static assertions cover the compile-time side; the test casts a ref to a live SphereCollider,
 * then destroys its object and expects the refs made earlier to read null.
 */
#include "platform/Ref.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "platform/Physics.h"
#include "platform/Scene.h"

using namespace Tarnwick::Platform;

// Implicit conversions go up the hierarchy only; anything else needs RefCast.
static_assert(std::is_convertible_v<Ref<SphereCollider>, Ref<Collider>>);
static_assert(std::is_convertible_v<Ref<Collider>, Ref<Component>>);
static_assert(std::is_convertible_v<Ref<Collider>, Ref<const Collider>>);
// Denying is_constructible is stricter than denying is_convertible: it rules out explicit
// construction too, so a downcast or a dropped const does not compile even when written out.
static_assert(!std::is_constructible_v<Ref<Rigidbody>, Ref<Collider>>);
static_assert(!std::is_constructible_v<Ref<SphereCollider>, Ref<Collider>>);
static_assert(!std::is_constructible_v<Ref<Collider>, Ref<Component>>);
static_assert(!std::is_constructible_v<Ref<Collider>, Ref<const Collider>>);
static_assert(!std::is_constructible_v<Ref<GameObject>, Ref<Component>>);

TEST(Ref, CheckedCastReadsNullOnAWrongTypeOrAFreedObject) {
    Scene scene;
    GameObject* o = scene.CreateGameObject("o");
    auto* sphere = o->AddComponent<SphereCollider>();
    Ref<Component> asComponent(sphere);
    struct Case {
        const char* name;
        const Component* cast;
        const Component* expected;
    };
    const Case cases[] = {
        {"its own type", RefCast<SphereCollider>(asComponent).get(), sphere},
        {"a base", RefCast<Collider>(asComponent).get(), sphere},
        {"a sibling type", RefCast<BoxCollider>(asComponent).get(), nullptr},
        {"an unrelated type", RefCast<Rigidbody>(asComponent).get(), nullptr},
        {"from a null ref", RefCast<Collider>(Ref<Component>()).get(), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cast, c.expected) << c.name;

    // Made while the object lives, to show that a ref already held goes null. Destroy just queues
    // the object; FlushDestroyed frees it without running a frame.
    Ref<Collider> kept = RefCast<Collider>(asComponent);
    scene.Destroy(o);
    scene.FlushDestroyed();
    EXPECT_FALSE(kept);
    EXPECT_FALSE(RefCast<Collider>(asComponent));
}
