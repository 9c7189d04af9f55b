// How values cross between Lua and the editor: texts, and the objects a script
// makes or is handed.
//
// Texts: a QString parameter accepts a Lua string and nothing else (a number or
// nil matches no overload); its bytes are UTF-8, and a QString goes back to Lua
// as UTF-8, so a text read by a script and written back is the same text.
//
// Objects: a QObject made by a constructor is held by ScriptOwned, an object
// handed to Lua by a member (a layout's child, a wizard's page, a project's
// document, sprite or palette) by a plain QPointer, an element of a project's
// text by ElementRef. All see when the object goes (its parent or archive
// deleted it, its line was removed): a gone object then matches no parameter,
// so a call on it is a Lua error instead of a use of freed memory, and the
// owner never deletes it a second time.
//
// Numbers: indices go through scriptIndex, colour lists are tables of numbers.
#ifndef PM3_SCRIPTING_LUACONVERT_H
#define PM3_SCRIPTING_LUACONVERT_H

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QVariant>
#include <QVector>

#include <lua.hpp>
#include <luabind/luabind.hpp>

#include <cmath>
#include <typeinfo>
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

// An element of a project's text (an action, a frame, a collision box ...) as
// scripts hold it. Elements are pooled: when its line goes, an element leaves
// its document and waits in its pool. A detached element matches nothing, so
// a call on it is a Lua error instead of an edit through a document it no
// longer has.
template <class T> class ElementRef {
  public:
    ElementRef() = default;
    explicit ElementRef(T *element) : pointer(element) {}

    T *get() const {
        T *element = pointer.data();
        return element && element->editor ? element : nullptr;
    }

  private:
    QPointer<T> pointer;
};

template <class T> T *get_pointer(const ElementRef<T> &ref) {
    return ref.get();
}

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

template <class T, class Pointee>
class pointer_holder<ElementRef<T>, Pointee> : public script_instance_holder<ElementRef<T>> {
  public:
    using script_instance_holder<ElementRef<T>>::script_instance_holder;
};

} // namespace detail
} // namespace luabind

// A position a script names in a list of `count` entries, from any Lua number:
// the position, or -1 when the number names none (negative, past the end, or
// too large for an index). Taking the number as it is, before any narrowing,
// keeps 4294967297 from wrapping round to 1.
inline int scriptIndex(lua_Number value, int count) {
    if (!(value >= 0) || value >= count) return -1;
    return static_cast<int>(value);
}

// An unsigned result as scripts read it: -1 ("none") reads as 4294967295.
inline quint32 scriptUnsigned(int value) {
    return static_cast<quint32>(value);
}

// One colour of a colour list: the number truncated toward zero, its low 32
// bits kept (-1 gives 0xFFFFFFFF, 1.9 gives 1). Numbers that are not finite give 0.
inline QRgb scriptColor(lua_Number value) {
    if (!std::isfinite(value)) return 0;
    lua_Number low = std::fmod(std::trunc(value), 4294967296.0);
    if (low < 0) low += 4294967296.0;
    return static_cast<QRgb>(low);
}

namespace luabind {

// A colour list (palettes' colours, an image's colour table) is a Lua table of
// numbers: to Lua keys 1 to n; from Lua any table, its values in traversal order
// (keys ignored). Anything but a table matches no overload; a value that is not
// a number fails the call with the library's cast error.
template <> struct default_converter<QVector<QRgb>> : native_converter_base<QVector<QRgb>> {
    static int compute_score(lua_State *L, int index) { return lua_type(L, index) == LUA_TTABLE ? 0 : -1; }
    QVector<QRgb> from(lua_State *L, int index) {
        const int table = lua_absindex(L, index);
        QVector<QRgb> colors;
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            if (lua_type(L, -1) != LUA_TNUMBER) {
                lua_pop(L, 2);
                throw cast_failed(L, typeid(QRgb));
            }
            colors.append(scriptColor(lua_tonumber(L, -1)));
            lua_pop(L, 1);
        }
        return colors;
    }
    void to(lua_State *L, const QVector<QRgb> &colors) {
        lua_createtable(L, colors.size(), 0);
        for (int i = 0; i < colors.size(); ++i) {
            lua_pushnumber(L, static_cast<lua_Number>(colors.at(i)));
            lua_rawseti(L, -2, i + 1);
        }
    }
};
template <> struct default_converter<QVector<QRgb> const> : default_converter<QVector<QRgb>> {};
template <> struct default_converter<QVector<QRgb> const &> : default_converter<QVector<QRgb>> {};

} // namespace luabind

#endif
