/*
 * Connects an animated property to the live value it controls, and copies that value to and from
 * an AnimationSample. Resolve finds the node, component and field once; afterwards Read and Write
 * follow the stored handles and leave a vanished target alone. Both switch first on the target,
 * which settles node values and the enabled flag, and only for component fields go on to switch on
 * the value's type. Numbers and flags travel as floats, while assets travel as shared pointers.
 */
#include "platform/anim/PropertyBinding.h"

#include "platform/content/Assets.h"
#include "platform/engine/Node.h"

#include <cmath>

namespace kami {
namespace {

// A negative channel copies the whole vector. Otherwise the one selected component goes into v[0],
// whichever component it is: channel 1 of (3, 7) gives v[0] = 7. The channel is not checked
// against N, so it must fit the property's type.
template <std::size_t N> void ReadFloats(const float (&src)[N], int channel, AnimationSample& out) {
    if (channel >= 0)
        out.v[0] = src[channel];
    else
        for (std::size_t i = 0; i < N; ++i)
            out.v[i] = src[i];
}

template <std::size_t N> void WriteFloats(float (&dst)[N], int channel, const AnimationSample& in) {
    if (channel >= 0)
        dst[channel] = in.v[0];
    else
        for (std::size_t i = 0; i < N; ++i)
            dst[i] = in.v[i];
}

// Vector and colour types are plain runs of floats; going through arrays keeps one code path.
struct V2 {
    static void Get(const Vector2& v, float (&f)[2]) { f[0] = v.x, f[1] = v.y; }
    static void Set(Vector2& v, const float (&f)[2]) { v = {f[0], f[1]}; }
};
struct V3 {
    static void Get(const Vector3& v, float (&f)[3]) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
    static void Set(Vector3& v, const float (&f)[3]) { v = {f[0], f[1], f[2]}; }
};
struct C4 {
    static void Get(const Color& c, float (&f)[4]) { f[0] = c.r, f[1] = c.g, f[2] = c.b, f[3] = c.a; }
    static void Set(Color& c, const float (&f)[4]) { c = {f[0], f[1], f[2], f[3]}; }
};

template <class Ops, class T, std::size_t N> void ReadVec(const T& v, int channel, AnimationSample& out) {
    float f[N];
    Ops::Get(v, f);
    ReadFloats(f, channel, out);
}

// The present value is loaded first so that a single-channel write keeps the other components:
// writing 9 to channel 1 of (3, 7) stores (3, 9).
template <class Ops, class T, std::size_t N> void WriteVec(T& v, int channel, const AnimationSample& in) {
    float f[N];
    Ops::Get(v, f);
    WriteFloats(f, channel, in);
    Ops::Set(v, f);
}

} // namespace

// Keeps a pointer to p rather than a copy, so the property must stay at the same address for as
// long as the binding is used. Everything is cleared first, so a binding can be resolved again on
// another tree. A failure may leave the node or component already set; resolved stays false, and
// that is what Read and Write check.
bool PropertyBinding::Resolve(Node& root, const AnimatedProperty& p, std::string& why) {
    property = &p;
    resolved = false;
    node = nullptr;
    component = nullptr;
    field = nullptr;
    Node* n = root.Find(p.path);
    if (!n) {
        why = "there is no node \"" + p.path + "\"";
        return false;
    }
    node = n;
    if (p.target == AnimatedTarget::ComponentEnabled || p.target == AnimatedTarget::Field) {
        Component* c = n->GetComponentByTypeName(p.typeName);
        if (!c) {
            why = "the node has no " + p.typeName;
            return false;
        }
        component = c;
        if (p.target == AnimatedTarget::Field) {
            field = c->GetTypeInfo() ? c->GetTypeInfo()->FindField(p.fieldName) : nullptr;
            if (!field) {
                why = p.typeName + " has no field " + p.fieldName;
                return false;
            }
        }
    }
    resolved = true;
    return true;
}

bool PropertyBinding::IsActiveOf(const Node* n) const {
    return property && property->target == AnimatedTarget::NodeActive && node.Get() == n;
}

// On false the sample is not a usable value, since its asset may already have been cleared.
bool PropertyBinding::Read(AnimationSample& out) const {
    if (!resolved) return false;
    Node* n = node.Get();
    if (!n) return false;
    const int ch = property->channel;
    RectTransform& r = n->rect;
    switch (property->target) {
    case AnimatedTarget::AnchoredPosition:
        ReadVec<V2, Vector2, 2>(r.anchoredPosition, ch, out);
        return true;
    case AnimatedTarget::SizeDelta:
        ReadVec<V2, Vector2, 2>(r.sizeDelta, ch, out);
        return true;
    case AnimatedTarget::LocalScale:
        ReadVec<V3, Vector3, 3>(r.localScale, ch, out);
        return true;
    case AnimatedTarget::LocalEulerAngles:
        ReadVec<V3, Vector3, 3>(r.localEulerAngles, ch, out);
        return true;
    case AnimatedTarget::NodeActive:
        out.v[0] = n->ActiveSelf() ? 1.0f : 0.0f;
        return true;
    case AnimatedTarget::ComponentEnabled: {
        Component* c = component.Get();
        if (!c) return false;
        out.v[0] = c->Enabled() ? 1.0f : 0.0f;
        return true;
    }
    case AnimatedTarget::Field:
        break;
    }
    // Only component fields get here. The component is checked before its storage address is
    // worked out, as the field's address exists only inside a live component.
    Component* c = component.Get();
    if (!c) return false;
    void* at = field->address(TypeInfo::Storage(c));
    switch (property->type) {
    case AnimatedType::Float:
        out.v[0] = *static_cast<float*>(at);
        break;
    case AnimatedType::Double:
        out.v[0] = static_cast<float>(*static_cast<double*>(at));
        break;
    case AnimatedType::Int:
        out.v[0] = static_cast<float>(*static_cast<int*>(at));
        break;
    case AnimatedType::Int64:
        out.v[0] = static_cast<float>(*static_cast<std::int64_t*>(at));
        break;
    case AnimatedType::Bool:
        out.v[0] = *static_cast<bool*>(at) ? 1.0f : 0.0f;
        break;
    case AnimatedType::Vector2:
        ReadVec<V2, Vector2, 2>(*static_cast<Vector2*>(at), ch, out);
        break;
    case AnimatedType::Vector3:
        ReadVec<V3, Vector3, 3>(*static_cast<Vector3*>(at), ch, out);
        break;
    case AnimatedType::Color:
        ReadVec<C4, Color, 4>(*static_cast<Color*>(at), ch, out);
        break;
    case AnimatedType::Asset: {
        // Assets are shared by path; a picture set from code (no path) cannot be given back.
        const Asset* a = field->type->getAsset(at);
        out.asset.reset();
        // An empty asset field is a real value: it reads as a null asset with success, so it can
        // be written back later as null.
        if (!a) return true;
        if (a->path.empty()) return false;
        std::string error;
        // The field hands out only a bare pointer, so loading by path is what obtains a shared
        // owner for the sample.
        out.asset = Assets::Load(property->assetKind, a->path, error);
        return out.asset != nullptr;
    }
    }
    return true;
}

void PropertyBinding::Write(const AnimationSample& in) const {
    if (!resolved) return;
    Node* n = node.Get();
    if (!n || n->IsBeingDestroyed()) return;
    const int ch = property->channel;
    RectTransform& r = n->rect;
    switch (property->target) {
    case AnimatedTarget::AnchoredPosition:
        WriteVec<V2, Vector2, 2>(r.anchoredPosition, ch, in);
        return;
    case AnimatedTarget::SizeDelta:
        WriteVec<V2, Vector2, 2>(r.sizeDelta, ch, in);
        return;
    case AnimatedTarget::LocalScale:
        WriteVec<V3, Vector3, 3>(r.localScale, ch, in);
        return;
    case AnimatedTarget::LocalEulerAngles:
        WriteVec<V3, Vector3, 3>(r.localEulerAngles, ch, in);
        return;
    case AnimatedTarget::NodeActive:
        // Flags are carried as 0 or 1, so a value in between has to fall on one side: 0.49 turns
        // the node off and 0.5 turns it on.
        n->SetActive(in.v[0] >= 0.5f);
        return;
    case AnimatedTarget::ComponentEnabled:
        if (Component* c = component.Get(); c && !c->IsBeingDestroyed()) c->SetEnabled(in.v[0] >= 0.5f);
        return;
    case AnimatedTarget::Field:
        break;
    }
    Component* c = component.Get();
    if (!c) return;
    void* at = field->address(TypeInfo::Storage(c));
    switch (property->type) {
    case AnimatedType::Float:
        *static_cast<float*>(at) = in.v[0];
        break;
    case AnimatedType::Double:
        *static_cast<double*>(at) = in.v[0];
        break;
    // Rounds to the nearest whole number, halves away from zero, where a plain cast would cut the
    // fraction off: 2.9 becomes 3, and -2.5 becomes -3.
    case AnimatedType::Int:
        *static_cast<int*>(at) = static_cast<int>(std::lround(in.v[0]));
        break;
    case AnimatedType::Int64:
        *static_cast<std::int64_t*>(at) = std::llround(in.v[0]);
        break;
    case AnimatedType::Bool:
        *static_cast<bool*>(at) = in.v[0] >= 0.5f;
        break;
    case AnimatedType::Vector2:
        WriteVec<V2, Vector2, 2>(*static_cast<Vector2*>(at), ch, in);
        break;
    case AnimatedType::Vector3:
        WriteVec<V3, Vector3, 3>(*static_cast<Vector3*>(at), ch, in);
        break;
    case AnimatedType::Color:
        WriteVec<C4, Color, 4>(*static_cast<Color*>(at), ch, in);
        break;
    case AnimatedType::Asset:
        // Setting is skipped when the field already holds the same asset, so writing an unchanged
        // value repeatedly does not call the setter again. A null sample clears the field.
        if (field->type->getAsset(at) != in.asset.get()) field->type->setAsset(at, in.asset);
        break;
    }
}

} // namespace kami
