// How values cross between Lua and the editor: texts, and the objects a script
// makes or is handed.
//
// Texts: a QString parameter accepts a Lua string and nothing else (a number or
// nil matches no overload); its bytes are UTF-8, and a QString goes back to Lua
// as UTF-8, so a text read by a script and written back is the same text.
//
// Objects: a QObject made by a constructor is held by ScriptOwned, an object
// handed to Lua by a member (a layout's child, a wizard's page) by a plain
// QPointer. Both see when the toolkit deletes the object (its parent went
// first): a destroyed object then matches no parameter, so a call on it is a
// Lua error instead of a use of freed memory, and the owner never deletes it a
// second time.
#ifndef PM3_SCRIPTING_LUACONVERT_H
#define PM3_SCRIPTING_LUACONVERT_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include <utility>

// The one codec of script texts, both ways.
inline QString scriptText(const char *bytes, size_t length) {
    return QString::fromUtf8(bytes, static_cast<int>(length));
}
inline QByteArray scriptBytes(const QString &text) {
    return text.toUtf8();
}

namespace luabind {

template <> struct default_converter<QString> : native_converter_base<QString> {
    static int compute_score(lua_State *L, int index) { return lua_type(L, index) == LUA_TSTRING ? 0 : -1; }
    QString from(lua_State *L, int index) {
        size_t length = 0;
        const char *bytes = lua_tolstring(L, index, &length);
        return scriptText(bytes, length);
    }
    void to(lua_State *L, const QString &value) {
        const QByteArray bytes = scriptBytes(value);
        lua_pushlstring(L, bytes.constData(), static_cast<size_t>(bytes.size()));
    }
};
template <> struct default_converter<QString const> : default_converter<QString> {};
template <> struct default_converter<QString const &> : default_converter<QString> {};

} // namespace luabind

// Marks an object that one of the script layouts holds while the layout has no
// widget to give it a parent: the layout then owns it (see BoxLayout).
inline const char *scriptLayoutHeld() {
    return "scriptLayoutHeld";
}

// Whether the toolkit owns an object: it has a parent, or a layout holds it.
inline bool ownedByToolkit(const QObject *object) {
    return object->parent() || object->property(scriptLayoutHeld()).toBool();
}

// The holder of an object made by a script's constructor call. It deletes the
// object when Lua lets the value go, unless the toolkit has taken it over
// (then its parent or layout deletes it) or already deleted it.
template <class T> class ScriptOwned {
  public:
    ScriptOwned() = default;
    explicit ScriptOwned(T *object) : pointer(object) {}
    ScriptOwned(ScriptOwned &&other) noexcept : pointer(std::move(other.pointer)) { other.pointer.clear(); }
    ScriptOwned(const ScriptOwned &) = delete;
    ScriptOwned &operator=(const ScriptOwned &) = delete;
    ~ScriptOwned() { dispose(); }

    T *get() const { return pointer.data(); }

  private:
    void dispose() {
        T *object = pointer.data();
        pointer.clear();
        if (object && !ownedByToolkit(object)) delete object;
    }
    QPointer<T> pointer;
};

template <class T> T *get_pointer(const ScriptOwned<T> &holder) {
    return holder.get();
}
template <class T> T *get_pointer(const QPointer<T> &pointer) {
    return pointer.data();
}

namespace luabind {
namespace detail {

// The instance of a script object: like the library's own pointer holder, but
// an object the toolkit has deleted matches nothing.
template <class P> class script_instance_holder : public instance_holder {
  public:
    script_instance_holder(P p, class_id dynamicId, void *dynamicPtr)
        : instance_holder(false), holder(std::move(p)), dynamicId(dynamicId), dynamicPtr(dynamicPtr) {}

    std::pair<void *, int> get(cast_graph const &casts, class_id target) const override {
        if (target == registered_class<P>::id) return std::pair<void *, int>(&holder, 0);
        void *naked = const_cast<void *>(static_cast<void const *>(get_pointer(holder)));
        if (!naked) return std::pair<void *, int>(static_cast<void *>(nullptr), -1);
        return casts.cast(naked, static_class_id(false ? get_pointer(holder) : 0), target, dynamicId,
                          dynamicPtr);
    }

    void release() override {
        throw std::runtime_error("luabind: smart pointer does not allow ownership transfer");
    }

  private:
    mutable P holder;
    class_id dynamicId;
    void *dynamicPtr;
};

template <class T, class Pointee>
class pointer_holder<ScriptOwned<T>, Pointee> : public script_instance_holder<ScriptOwned<T>> {
  public:
    using script_instance_holder<ScriptOwned<T>>::script_instance_holder;
};

template <class T, class Pointee>
class pointer_holder<QPointer<T>, Pointee> : public script_instance_holder<QPointer<T>> {
  public:
    using script_instance_holder<QPointer<T>>::script_instance_holder;
};

} // namespace detail
} // namespace luabind

#endif
