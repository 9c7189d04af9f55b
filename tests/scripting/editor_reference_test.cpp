// The shipped reference page against the Lua interface the scripts get: every
// function, class, member and constant bound into a script run is documented
// under its name, nothing is documented that is not bound, and every example of
// the page runs.
#include "tests/scripting/editor_model_support.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <lua.hpp>
#include <luabind/class_info.hpp>
#include <luabind/detail/class_rep.hpp>
#include <luabind/luabind.hpp>
#include <luabind/make_function.hpp>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The constants of a bound class (`Class.Name`) are kept in a member the
// library has no accessor for; an explicit instantiation may name it.
struct ConstantsTag {
    using type = std::map<const char *, int, luabind::detail::ltstr> luabind::detail::class_rep::*;
};
ConstantsTag::type constantsMember(ConstantsTag);
template <class Tag, typename Tag::type Member> struct ExposeMember {
    friend typename Tag::type constantsMember(Tag) { return Member; }
};
template struct ExposeMember<ConstantsTag, &luabind::detail::class_rep::m_static_constants>;

struct BoundClass {
    std::set<std::string> members; // functions, properties and constants, the inherited ones too
    std::vector<std::string> bases;
};

struct Bound {
    std::set<std::string> functions;
    std::map<std::string, BoundClass> classes;
};

// What a script run's state holds beyond Lua's own libraries, read from the
// state itself: the bound global functions and classes with their members.
Bound boundNames(lua_State *L) {
    Bound bound;
    std::set<std::string> classNames;
    luabind::get_class_names(L).push(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -1) == LUA_TSTRING) classNames.insert(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushglobaltable(L);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            const std::string name = lua_tostring(L, -2);
            if (classNames.count(name) && lua_type(L, -1) == LUA_TUSERDATA) {
                auto *rep = static_cast<luabind::detail::class_rep *>(lua_touserdata(L, -1));
                BoundClass &bc = bound.classes[name];
                for (const luabind::detail::class_rep *base : rep->bases())
                    bc.bases.emplace_back(base->name());
                for (const auto &constant : rep->*constantsMember(ConstantsTag()))
                    bc.members.insert(constant.first);
                rep->get_table(L);
                lua_pushnil(L);
                while (lua_next(L, -2) != 0) {
                    if (lua_type(L, -2) == LUA_TSTRING) {
                        const std::string member = lua_tostring(L, -2);
                        if (member.compare(0, 2, "__") != 0) bc.members.insert(member);
                    }
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            } else if (luabind::detail::is_luabind_function(L, -1)) {
                bound.functions.insert(name);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return bound;
}

std::string readReference() {
    QFile file(QStringLiteral(TK_BIN_DIR "/docs/en-us/index.html"));
    if (!file.open(QIODevice::ReadOnly)) return std::string();
    return file.readAll().toStdString();
}

std::set<std::string> idsOf(const std::string &html) {
    std::set<std::string> ids;
    const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (auto it = id.globalMatch(QString::fromStdString(html)); it.hasNext();)
        ids.insert(it.next().captured(1).toStdString());
    return ids;
}

// The section of a class: from its heading to the next heading.
std::string sectionOf(const std::string &html, const std::string &name) {
    const size_t start = html.find("<h3 id=\"" + name + "\">");
    if (start == std::string::npos) return std::string();
    const size_t end = html.find("<h", start + 1);
    return html.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct Example {
    std::string section; // the heading's id above it
    std::string source;
    std::string prints; // what the page says it prints, empty for nothing
};

std::string unescaped(std::string text) {
    const std::pair<const char *, const char *> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto &entity : entities)
        for (size_t at = text.find(entity.first); at != std::string::npos;
             at = text.find(entity.first, at + 1))
            text.replace(at, std::strlen(entity.first), entity.second);
    return text;
}

// The page's Lua examples (<pre class="lua">), each with the section it stands in
// and the line a paragraph right after it says it prints (<p class="prints">,
// the printed text in its first <code>).
std::vector<Example> examplesOf(const std::string &html) {
    std::vector<Example> examples;
    const std::string open = "<pre class=\"lua\">";
    const std::string printsOpen = "</pre>\n<p class=\"prints\">";
    for (size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
        const size_t body = at + open.size();
        const size_t end = html.find("</pre>", body);
        if (end == std::string::npos) break;
        const size_t heading = html.rfind("<h3 id=\"", at);
        std::string section;
        if (heading != std::string::npos) {
            const size_t nameStart = heading + 8;
            section = html.substr(nameStart, html.find('"', nameStart) - nameStart);
        }
        std::string prints;
        if (html.compare(end, printsOpen.size(), printsOpen) == 0) {
            const size_t code = html.find("<code>", end) + 6;
            prints = unescaped(html.substr(code, html.find("</code>", code) - code));
        }
        examples.push_back({section, unescaped(html.substr(body, end - body)), prints});
    }
    return examples;
}

class ReferenceTest : public ModelTest {
  protected:
    void SetUp() override {
        ModelTest::SetUp();
        html = readReference();
        ASSERT_FALSE(html.empty()) << "the reference page was not copied beside the program";
        ASSERT_EQ(run(""), "");
        bound = boundNames(scripts().state());
    }
    // Whether `member` of `name` is documented under that class or a class it derives from.
    bool documented(const std::set<std::string> &ids, const std::string &name, const std::string &member) {
        if (ids.count(name + "." + member)) return true;
        for (const std::string &base : bound.classes[name].bases)
            if (documented(ids, base, member)) return true;
        return false;
    }
    bool boundMember(const std::string &name, const std::string &member) {
        const auto found = bound.classes.find(name);
        return found != bound.classes.end() && found->second.members.count(member);
    }

    std::string html;
    Bound bound;
};

TEST_F(ReferenceTest, EveryBoundNameIsDocumentedAndEveryDocumentedNameBound) {
    // The walk sees the interface (a class with constants and a base, a global
    // function registered twice over), so that an empty walk cannot pass.
    ASSERT_TRUE(bound.functions.count("project"));
    ASSERT_TRUE(boundMember("Project", "Character"));
    ASSERT_TRUE(boundMember("Wizard", "show")); // Dialog's, inherited
    const std::set<std::string> ids = idsOf(html);
    for (const std::string &function : bound.functions)
        EXPECT_TRUE(ids.count(function)) << "the global function " << function << " is not in the reference";
    for (const auto &[name, bc] : bound.classes) {
        EXPECT_TRUE(ids.count(name)) << "the class " << name << " has no section in the reference";
        for (const std::string &member : bc.members)
            EXPECT_TRUE(documented(ids, name, member))
                << name << "." << member << " is bound but not in the reference";
    }
    // Each "Class.member" of the page names a member the class has.
    for (const std::string &id : ids) {
        const size_t dot = id.find('.');
        if (dot == std::string::npos) continue;
        const std::string name = id.substr(0, dot);
        EXPECT_TRUE(bound.classes.count(name)) << "the reference documents " << id << " of no bound class";
        EXPECT_TRUE(boundMember(name, id.substr(dot + 1)))
            << "the reference documents " << id << ", which scripts do not have";
    }
}

TEST_F(ReferenceTest, EveryExampleRunsOnAProject) {
    const std::vector<Example> examples = examplesOf(html);
    for (const auto &entry : bound.classes)
        EXPECT_NE(sectionOf(html, entry.first).find("<pre class=\"lua\">"), std::string::npos)
            << "the section of " << entry.first << " has no example";
    // A dialog an example shows is closed as the user would close it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) dialog->reject();
    });
    closer.start(10);
    for (const Example &example : examples) {
        // Each on a new, empty character project.
        scripts().close();
        project = std::make_unique<QProject>(0, false);
        openScriptProjects() = {project.get()};
        scriptMessages->clear();
        EXPECT_EQ(run(example.source.c_str()), "") << "the example of " << example.section << ":\n"
                                                   << example.source;
        QStringList lines;
        for (int i = 0; i < scriptMessages->rowCount(); ++i)
            lines << scriptMessages->message(i).text;
        EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), example.prints)
            << "what the example of " << example.section << " prints";
    }
}

} // namespace
