// The commands the editor's shell makes in the interface's action manager, in
// the order it makes them: the interface's menus and editor commands, the text
// and graphic workspaces' commands, then the switch of each document editor
// (made as the editor registers, after the editor made its own commands); each
// with its contexts (7: every context) and its UI text id. The shipped data (the
// shortcuts, the icon set, the Classic preset) is checked against them.
#ifndef PM3_TESTS_EDITOR_SHELL_SHELLACTIONS_H
#define PM3_TESTS_EDITOR_SHELL_SHELLACTIONS_H

#include <QList>

#include "editor/settings/qactionmanager.h"

struct ShellAction {
    const char *name;
    QList<int> contexts;
    unsigned textId;
    bool checkable;
};

inline const QList<ShellAction> &shellActions() {
    static const QList<ShellAction> all{
        {"file_new", {7, -1}, 0, false},
        {"file_open", {7, -1}, 1, false},
        {"file_close", {7, -1}, 2, false},
        {"file_close_all", {7, -1}, 3, false},
        {"file_close_others", {7, -1}, 4, false},
        {"file_save", {7, -1}, 5, false},
        {"file_saveas", {7, -1}, 6, false},
        {"file_backup", {7, -1}, 7, false},
        {"file_load_backup", {7, -1}, 8, false},
        {"file_check_errors", {7, -1}, 9, false},
        {"file_run_tarko", {7, -1}, 10, false},
        {"file_exit", {7, -1}, 11, false},
        {"edit_undo", {7, -1}, 12, false},
        {"edit_redo", {7, -1}, 13, false},
        {"edit_cut", {7, -1}, 14, false},
        {"edit_copy", {7, -1}, 15, false},
        {"edit_paste", {7, -1}, 16, false},
        {"edit_find_replace", {7, -1}, 17, false},
        {"edit_find_replace_multi", {7, -1}, 18, false},
        {"view_left_panel", {7, -1}, 19, true},
        {"view_right_panel", {7, -1}, 20, true},
        {"view_organizer", {7, -1}, 21, true},
        {"view_actions", {7, -1}, 22, true},
        {"view_calculator", {7, -1}, 23, false},
        {"view_clipboard", {7, -1}, 24, false},
        {"tools_options", {7, -1}, 37, false},
        {"tools_export_html", {7, -1}, 38, false},
        {"tools_script_editor", {7, -1}, 39, false},
        {"ref_docs", {7, -1}, 40, false},
        {"help_about", {7, -1}, 41, false},
        {"editor_new", {7, -1}, 49, false},
        {"editor_open", {7, -1}, 50, false},
        {"editor_save", {7, -1}, 51, false},
        {"editor_saveas", {7, -1}, 52, false},
        {"view_sctrl_list", {7, -1}, 25, true},
        {"view_text_bar", {7, -1}, 26, true},
        {"code_snippet_insert", {7, -1}, 334, false},
        {"code_snippet_new", {7, -1}, 335, false},
        {"code_snippet_edit", {7, -1}, 336, false},
        {"st_sctrl_new", {4, -1}, 218, false},
        {"st_sctrl_edit", {4, -1}, 219, false},
        {"st_sctrl_delete", {4, -1}, 220, false},
        {"txt_goto", {0, 3, 4, -1}, 58, false},
        {"txt_prev_error", {0, 3, 4, -1}, 59, false},
        {"txt_next_error", {0, 3, 4, -1}, 60, false},
        {"txt_prev_deprecation", {0, 3, 4, -1}, 61, false},
        {"txt_next_deprecation", {0, 3, 4, -1}, 62, false},
        {"txt_comment", {0, 3, 4, -1}, 63, false},
        {"view_zoomreset", {1, 2, -1}, 54, false},
        {"view_zoomout", {1, 2, -1}, 55, false},
        {"view_zoomin", {1, 2, -1}, 56, false},
        {"view_center_axis", {7, -1}, 27, false},
        {"view_spr_cross", {7, -1}, 28, true},
        {"view_anim_cross", {7, -1}, 29, true},
        {"view_extra_cross", {7, -1}, 30, true},
        {"view_rulers", {7, -1}, 31, true},
        {"view_guide_lines", {7, -1}, 32, true},
        {"view_attack_clsn", {7, -1}, 33, true},
        {"view_collision_clsn", {7, -1}, 34, true},
        {"view_default_clsn1", {7, -1}, 35, true},
        {"view_default_clsn2", {7, -1}, 36, true},
        {"editor_def", {7, -1}, 64, true},
        {"editor_sff", {7, -1}, 69, true},
        {"editor_air", {7, -1}, 140, true},
        {"editor_cmd", {7, -1}, 203, true},
        {"editor_st", {7, -1}, 208, true},
        {"editor_snd", {7, -1}, 221, true},
    };
    return all;
}

// Makes every shell command in the manager, in order; `editorActions` (may be
// null) makes the commands of the editor of a type (0 .. 5) before its switch.
inline void createShellActions(QActionManager &actions,
                               void (*editorActions)(QActionManager &, int type) = nullptr) {
    int editor = 0;
    for (const ShellAction &a : shellActions()) {
        if (editorActions && QByteArray(a.name).startsWith("editor_") && a.textId != 49 && a.textId != 50 &&
            a.textId != 51 && a.textId != 52)
            editorActions(actions, editor++);
        actions.createAction(a.contexts, QString::fromLatin1(a.name), a.textId, a.checkable);
    }
}

// The side-panel controls the shell registers: each an action control, under
// its key, over the action of that name.
struct ShellControl {
    const char *key;
    const char *action;
};

inline const QList<ShellControl> &shellControls() {
    static const QList<ShellControl> all{
        {"editor_new", "editor_new"},
        {"editor_open", "editor_open"},
        {"editor_save", "editor_save"},
        {"editor_saveas", "editor_saveas"},
        {"edit_undo", "edit_undo"},
        {"edit_redo", "edit_redo"},
        {"edit_cut", "edit_cut"},
        {"edit_copy", "edit_copy"},
        {"edit_paste", "edit_paste"},
        {"edit_find_replace", "edit_find_replace"},
        {"edit_find_replace_multi", "edit_find_replace_multi"},
        {"view_left_panel", "view_left_panel"},
        {"view_right_panel", "view_right_panel"},
        {"view_organizer", "view_organizer"},
        {"view_actions", "view_actions"},
        {"view_calculator", "view_calculator"},
        {"view_clipboard", "view_clipboard"},
        {"view_center_axis", "view_center_axis"},
        {"view_extra_cross", "view_extra_cross"},
        {"view_rulers", "view_rulers"},
        {"view_guide_lines", "view_guide_lines"},
        {"view_clsn1", "view_attack_clsn"},
        {"view_clsn2", "view_collision_clsn"},
        {"view_default_clsn1", "view_default_clsn1"},
        {"view_default_clsn2", "view_default_clsn2"},
        {"view_zoomreset", "view_zoomreset"},
        {"view_zoomout", "view_zoomout"},
        {"view_zoomin", "view_zoomin"},
    };
    return all;
}

#endif
