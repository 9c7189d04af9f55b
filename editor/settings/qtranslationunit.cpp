/*
 * Turns a numeric id into the text, tool tip and status tip that the editor shows, in the
 * interface language. Two parallel tables hold the English sources by id, one for labels and one
 * for tool tips, and compile-time checks hold both to the same length. text() and toolTip() pick a
 * source and have Qt translate it on each call; toolTip() falls back to text() where its table has
 * no entry. translateMenu() applies these results to a whole menu. Nothing is cached here, so
 * strings already handed out stay in the old language until the caller asks again after a change
 * of translator.
 */
#include "editor/settings/qtranslationunit.h"

#include <QCoreApplication>
#include <QMenu>

namespace {

// The English source of every text, in id order: 0 to 52 the global commands,
// menus and editor switches; 53 to 63 the workspaces; one block per editor, each
// opening with the editor's title (64 definitions, 69 sprites, 116 palettes, 140
// animations, 203 commands, 208 states, 221 sounds, 245 organizer, 253
// thumbnails); 259 to 287 the advanced palette editor; 288 to 333 the image
// editor; 334 to 339 code snippets and shared words; 340 to 344 the script editor.
const char *const sourceTexts[] = {
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 0
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 1
    QT_TRANSLATE_NOOP("QTranslationUnit", "Close"),                                                // 2
    QT_TRANSLATE_NOOP("QTranslationUnit", "Close all"),                                            // 3
    QT_TRANSLATE_NOOP("QTranslationUnit", "Close others"),                                         // 4
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 5
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 6
    QT_TRANSLATE_NOOP("QTranslationUnit", "Create backup"),                                        // 7
    QT_TRANSLATE_NOOP("QTranslationUnit", "Load backup"),                                          // 8
    QT_TRANSLATE_NOOP("QTranslationUnit", "Check errors"),                                         // 9
    QT_TRANSLATE_NOOP("QTranslationUnit", "Run in T.A.R.K.O"),                                     // 10
    QT_TRANSLATE_NOOP("QTranslationUnit", "Exit"),                                                 // 11
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo"),                                                 // 12
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo"),                                                 // 13
    QT_TRANSLATE_NOOP("QTranslationUnit", "Cut"),                                                  // 14
    QT_TRANSLATE_NOOP("QTranslationUnit", "Copy"),                                                 // 15
    QT_TRANSLATE_NOOP("QTranslationUnit", "Paste"),                                                // 16
    QT_TRANSLATE_NOOP("QTranslationUnit", "Find/Replace"),                                         // 17
    QT_TRANSLATE_NOOP("QTranslationUnit", "Find/Replace (multi-line)"),                            // 18
    QT_TRANSLATE_NOOP("QTranslationUnit", "Left panel"),                                           // 19
    QT_TRANSLATE_NOOP("QTranslationUnit", "Right panel"),                                          // 20
    QT_TRANSLATE_NOOP("QTranslationUnit", "Organizer"),                                            // 21
    QT_TRANSLATE_NOOP("QTranslationUnit", "Action list"),                                          // 22
    QT_TRANSLATE_NOOP("QTranslationUnit", "Calculator"),                                           // 23
    QT_TRANSLATE_NOOP("QTranslationUnit", "Clipboard container"),                                  // 24
    QT_TRANSLATE_NOOP("QTranslationUnit", "State controller list"),                                // 25
    QT_TRANSLATE_NOOP("QTranslationUnit", "Text toolbar"),                                         // 26
    QT_TRANSLATE_NOOP("QTranslationUnit", "Centralize axis"),                                      // 27
    QT_TRANSLATE_NOOP("QTranslationUnit", "Sprite cross"),                                         // 28
    QT_TRANSLATE_NOOP("QTranslationUnit", "Animation cross"),                                      // 29
    QT_TRANSLATE_NOOP("QTranslationUnit", "Extra cross"),                                          // 30
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rulers"),                                               // 31
    QT_TRANSLATE_NOOP("QTranslationUnit", "Guide lines"),                                          // 32
    QT_TRANSLATE_NOOP("QTranslationUnit", "CLSN 1"),                                               // 33
    QT_TRANSLATE_NOOP("QTranslationUnit", "CLSN 2"),                                               // 34
    QT_TRANSLATE_NOOP("QTranslationUnit", "CLSN 1 default"),                                       // 35
    QT_TRANSLATE_NOOP("QTranslationUnit", "CLSN 2 default"),                                       // 36
    QT_TRANSLATE_NOOP("QTranslationUnit", "Options..."),                                           // 37
    QT_TRANSLATE_NOOP("QTranslationUnit", "Export to HTML"),                                       // 38
    QT_TRANSLATE_NOOP("QTranslationUnit", "Script editor"),                                        // 39
    QT_TRANSLATE_NOOP("QTranslationUnit", "Reference Documentation"),                              // 40
    QT_TRANSLATE_NOOP("QTranslationUnit", "About..."),                                             // 41
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open recent"),                                          // 42
    QT_TRANSLATE_NOOP("QTranslationUnit", "Editor of definitions"),                                // 43
    QT_TRANSLATE_NOOP("QTranslationUnit", "Editor of sprites"),                                    // 44
    QT_TRANSLATE_NOOP("QTranslationUnit", "Editor of animations"),                                 // 45
    QT_TRANSLATE_NOOP("QTranslationUnit", "Editor of commands"),                                   // 46
    QT_TRANSLATE_NOOP("QTranslationUnit", "Editor of states"),                                     // 47
    QT_TRANSLATE_NOOP("QTranslationUnit", "Editor of sounds"),                                     // 48
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 49
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 50
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 51
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 52
    QT_TRANSLATE_NOOP("QTranslationUnit", "Zoom"),                                                 // 53
    QT_TRANSLATE_NOOP("QTranslationUnit", "Actual size"),                                          // 54
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decrease zoom"),                                        // 55
    QT_TRANSLATE_NOOP("QTranslationUnit", "Increase zoom"),                                        // 56
    QT_TRANSLATE_NOOP("QTranslationUnit", "Code"),                                                 // 57
    QT_TRANSLATE_NOOP("QTranslationUnit", "Go to line..."),                                        // 58
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous syntax error"),                                // 59
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next syntax error"),                                    // 60
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous deprecation"),                                 // 61
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next deprecation"),                                     // 62
    QT_TRANSLATE_NOOP("QTranslationUnit", "Comment/Uncomment selection"),                          // 63
    QT_TRANSLATE_NOOP("QTranslationUnit", "Definitions"),                                          // 64
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 65
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 66
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 67
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 68
    QT_TRANSLATE_NOOP("QTranslationUnit", "Sprites"),                                              // 69
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 70
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 71
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 72
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 73
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add"),                                                  // 74
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete"),                                               // 75
    QT_TRANSLATE_NOOP("QTranslationUnit", "Change image..."),                                      // 76
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save image..."),                                        // 77
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save image (aligned)..."),                              // 78
    QT_TRANSLATE_NOOP("QTranslationUnit", "Crop image"),                                           // 79
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate"),                                            // 80
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete group"),                                         // 81
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rename group"),                                         // 82
    QT_TRANSLATE_NOOP("QTranslationUnit", "Alignment Tool"),                                       // 83
    QT_TRANSLATE_NOOP("QTranslationUnit", "Image editor"),                                         // 84
    QT_TRANSLATE_NOOP("QTranslationUnit", "Split channels"),                                       // 85
    QT_TRANSLATE_NOOP("QTranslationUnit", "Export..."),                                            // 86
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import..."),                                            // 87
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import from another project..."),                       // 88
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import from a sprite sheet..."),                        // 89
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch to the frame's sprite"),                         // 90
    QT_TRANSLATE_NOOP("QTranslationUnit", "Group:"),                                               // 91
    QT_TRANSLATE_NOOP("QTranslationUnit", "Index:"),                                               // 92
    QT_TRANSLATE_NOOP("QTranslationUnit", "X axis:"),                                              // 93
    QT_TRANSLATE_NOOP("QTranslationUnit", "Y axis:"),                                              // 94
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous group"),                                       // 95
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next group"),                                           // 96
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px to the left"),                                 // 97
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px up"),                                          // 98
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px to the right"),                                // 99
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px down"),                                        // 100
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decompress on load"),                                   // 101
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show transparency color"),                              // 102
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch to the sprite palette"),                         // 103
    QT_TRANSLATE_NOOP("QTranslationUnit", "OnionSkin"),                                            // 104
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (top, left)"),                    // 105
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (top, right)"),                   // 106
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (bottom, left)"),                 // 107
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (bottom, right)"),                // 108
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (top, center)"),                  // 109
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (bottom, center)"),               // 110
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (center, center)"),               // 111
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (center, left)"),                 // 112
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align with the guides (center, right)"),                // 113
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous sprite"),                                      // 114
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next sprite"),                                          // 115
    QT_TRANSLATE_NOOP("QTranslationUnit", "Palettes"),                                             // 116
    QT_TRANSLATE_NOOP("QTranslationUnit", "Clear"),                                                // 117
    QT_TRANSLATE_NOOP("QTranslationUnit", "Clear all unused"),                                     // 118
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add"),                                                  // 119
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete"),                                               // 120
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all duplicates"),                                // 121
    QT_TRANSLATE_NOOP("QTranslationUnit", "Change..."),                                            // 122
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 123
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch color count (32-256)"),                          // 124
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remap"),                                                // 125
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo"),                                                 // 126
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo"),                                                 // 127
    QT_TRANSLATE_NOOP("QTranslationUnit", "Exchange position of selected colors"),                 // 128
    QT_TRANSLATE_NOOP("QTranslationUnit", "Color picker"),                                         // 129
    QT_TRANSLATE_NOOP("QTranslationUnit", "Sets the color of the selected slots"),                 // 130
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply to the sprites"),                                 // 131
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply to the groups"),                                  // 132
    QT_TRANSLATE_NOOP("QTranslationUnit", "Advanced palette editor"),                              // 133
    QT_TRANSLATE_NOOP("QTranslationUnit", "Group:"),                                               // 134
    QT_TRANSLATE_NOOP("QTranslationUnit", "Index:"),                                               // 135
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous group"),                                       // 136
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next group"),                                           // 137
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous palette"),                                     // 138
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next palette"),                                         // 139
    QT_TRANSLATE_NOOP("QTranslationUnit", "Animations"),                                           // 140
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 141
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 142
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 143
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 144
    QT_TRANSLATE_NOOP("QTranslationUnit", "Text mode"),                                            // 145
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add"),                                                  // 146
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete"),                                               // 147
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate"),                                            // 148
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit as text"),                                         // 149
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as animated GIF..."),                              // 150
    QT_TRANSLATE_NOOP("QTranslationUnit", "Play"),                                                 // 151
    QT_TRANSLATE_NOOP("QTranslationUnit", "Stop"),                                                 // 152
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add frame"),                                            // 153
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete frame"),                                         // 154
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply time to all next frames"),                        // 155
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply flip to all next frames"),                        // 156
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply transparency to all next frames"),                // 157
    QT_TRANSLATE_NOOP("QTranslationUnit", "Alignment Tool"),                                       // 158
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add CLSN 1"),                                           // 159
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add CLSN 2"),                                           // 160
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete selected CLSNs"),                                // 161
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete all CLSNs"),                                     // 162
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete all CLSNs of the current animation"),            // 163
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch CLSN type"),                                     // 164
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch CLSN default"),                                  // 165
    QT_TRANSLATE_NOOP("QTranslationUnit", "Copy CLSNs of the previous frame"),                     // 166
    QT_TRANSLATE_NOOP("QTranslationUnit", "Use these CLSNs in all other instances of this frame"), // 167
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import from another project..."),                       // 168
    QT_TRANSLATE_NOOP("QTranslationUnit", "Number:"),                                              // 169
    QT_TRANSLATE_NOOP("QTranslationUnit", "Name:"),                                                // 170
    QT_TRANSLATE_NOOP("QTranslationUnit", "Frames:"),                                              // 171
    QT_TRANSLATE_NOOP("QTranslationUnit", "Group:"),                                               // 172
    QT_TRANSLATE_NOOP("QTranslationUnit", "Index:"),                                               // 173
    QT_TRANSLATE_NOOP("QTranslationUnit", "X axis:"),                                              // 174
    QT_TRANSLATE_NOOP("QTranslationUnit", "Y axis:"),                                              // 175
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px to the left"),                                 // 176
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px up"),                                          // 177
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px to the right"),                                // 178
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move 1px down"),                                        // 179
    QT_TRANSLATE_NOOP("QTranslationUnit", "Time:"),                                                // 180
    QT_TRANSLATE_NOOP("QTranslationUnit", "Flip:"),                                                // 181
    QT_TRANSLATE_NOOP("QTranslationUnit", "Transparency:"),                                        // 182
    QT_TRANSLATE_NOOP("QTranslationUnit", "Source:"),                                              // 183
    QT_TRANSLATE_NOOP("QTranslationUnit", "Dest:"),                                                // 184
    QT_TRANSLATE_NOOP("QTranslationUnit", "Start loop in this frame"),                             // 185
    QT_TRANSLATE_NOOP("QTranslationUnit", "X scale:"),                                             // 186
    QT_TRANSLATE_NOOP("QTranslationUnit", "Y scale:"),                                             // 187
    QT_TRANSLATE_NOOP("QTranslationUnit", "Angle:"),                                               // 188
    QT_TRANSLATE_NOOP("QTranslationUnit", "Interpolate:"),                                         // 189
    QT_TRANSLATE_NOOP("QTranslationUnit", "Offset"),                                               // 190
    QT_TRANSLATE_NOOP("QTranslationUnit", "Blend"),                                                // 191
    QT_TRANSLATE_NOOP("QTranslationUnit", "Scale"),                                                // 192
    QT_TRANSLATE_NOOP("QTranslationUnit", "Angle"),                                                // 193
    QT_TRANSLATE_NOOP("QTranslationUnit", "Vertically"),                                           // 194
    QT_TRANSLATE_NOOP("QTranslationUnit", "Horizontally"),                                         // 195
    QT_TRANSLATE_NOOP("QTranslationUnit", "Both"),                                                 // 196
    QT_TRANSLATE_NOOP("QTranslationUnit", "Addition"),                                             // 197
    QT_TRANSLATE_NOOP("QTranslationUnit", "Subtraction"),                                          // 198
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous animation"),                                   // 199
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next animation"),                                       // 200
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous frame"),                                       // 201
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next frame"),                                           // 202
    QT_TRANSLATE_NOOP("QTranslationUnit", "Commands"),                                             // 203
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 204
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 205
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 206
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 207
    QT_TRANSLATE_NOOP("QTranslationUnit", "States"),                                               // 208
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 209
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 210
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 211
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 212
    QT_TRANSLATE_NOOP("QTranslationUnit", "View variable usage list"),                             // 213
    QT_TRANSLATE_NOOP("QTranslationUnit", "Insert variable usage log"),                            // 214
    QT_TRANSLATE_NOOP("QTranslationUnit", "PalFX editor"),                                         // 215
    QT_TRANSLATE_NOOP("QTranslationUnit", "Offset viewer"),                                        // 216
    QT_TRANSLATE_NOOP("QTranslationUnit", "Throw creator"),                                        // 217
    QT_TRANSLATE_NOOP("QTranslationUnit", "New State controller"),                                 // 218
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit selected"),                                        // 219
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete selected"),                                      // 220
    QT_TRANSLATE_NOOP("QTranslationUnit", "Sounds"),                                               // 221
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 222
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 223
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 224
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 225
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add"),                                                  // 226
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete"),                                               // 227
    QT_TRANSLATE_NOOP("QTranslationUnit", "Change WAV..."),                                        // 228
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save WAV..."),                                          // 229
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate"),                                            // 230
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete group"),                                         // 231
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rename group"),                                         // 232
    QT_TRANSLATE_NOOP("QTranslationUnit", "Play"),                                                 // 233
    QT_TRANSLATE_NOOP("QTranslationUnit", "Play with loop"),                                       // 234
    QT_TRANSLATE_NOOP("QTranslationUnit", "Stop"),                                                 // 235
    QT_TRANSLATE_NOOP("QTranslationUnit", "Export..."),                                            // 236
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import..."),                                            // 237
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import from another project..."),                       // 238
    QT_TRANSLATE_NOOP("QTranslationUnit", "Group:"),                                               // 239
    QT_TRANSLATE_NOOP("QTranslationUnit", "Index:"),                                               // 240
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous group"),                                       // 241
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next group"),                                           // 242
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous sound"),                                       // 243
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next sound"),                                           // 244
    QT_TRANSLATE_NOOP("QTranslationUnit", "Organizer"),                                            // 245
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move one position up"),                                 // 246
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move one position down"),                               // 247
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move ten positions up"),                                // 248
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move ten positions down"),                              // 249
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move to the top"),                                      // 250
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move to the bottom"),                                   // 251
    QT_TRANSLATE_NOOP("QTranslationUnit", "Organize automatically"),                               // 252
    QT_TRANSLATE_NOOP("QTranslationUnit", "Thumbnails"),                                           // 253
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add selected to the current animation"),                // 254
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add all to the current animation"),                     // 255
    QT_TRANSLATE_NOOP("QTranslationUnit", "New animation with selected"),                          // 256
    QT_TRANSLATE_NOOP("QTranslationUnit", "New animation with all"),                               // 257
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save selected images"),                                 // 258
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open palette"),                                         // 259
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save current palette"),                                 // 260
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decrease zoom"),                                        // 261
    QT_TRANSLATE_NOOP("QTranslationUnit", "Increase zoom"),                                        // 262
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open image"),                                           // 263
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save image"),                                           // 264
    QT_TRANSLATE_NOOP("QTranslationUnit", "Exchange position of selected colors"),                 // 265
    QT_TRANSLATE_NOOP("QTranslationUnit", "Interval of selected colors in gradient"),              // 266
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the duplicate colors"),                          // 267
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add different colors from the other palette"),          // 268
    QT_TRANSLATE_NOOP("QTranslationUnit", "Optimized palette for the current image"),              // 269
    QT_TRANSLATE_NOOP("QTranslationUnit", "Sort colors by tones"),                                 // 270
    QT_TRANSLATE_NOOP("QTranslationUnit", "Generate a minimal grayscale palette"),                 // 271
    QT_TRANSLATE_NOOP("QTranslationUnit", "Generate palette from images..."),                      // 272
    QT_TRANSLATE_NOOP("QTranslationUnit", "Insert the current palette in the images..."),          // 273
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo"),                                                 // 274
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo"),                                                 // 275
    QT_TRANSLATE_NOOP("QTranslationUnit", "Adapt image to the palette"),                           // 276
    QT_TRANSLATE_NOOP("QTranslationUnit", "Invert all colors"),                                    // 277
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as group/index..."),                               // 278
    QT_TRANSLATE_NOOP("QTranslationUnit", "Commit changes"),                                       // 279
    QT_TRANSLATE_NOOP("QTranslationUnit", "Commit sprite changes"),                                // 280
    QT_TRANSLATE_NOOP("QTranslationUnit", "Color picker"),                                         // 281
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply"),                                                // 282
    QT_TRANSLATE_NOOP("QTranslationUnit", "Reset"),                                                // 283
    QT_TRANSLATE_NOOP("QTranslationUnit", "Send selection to the left palette"),                   // 284
    QT_TRANSLATE_NOOP("QTranslationUnit", "Send selection to the right palette"),                  // 285
    QT_TRANSLATE_NOOP("QTranslationUnit", "Send selected colors to the left palette"),             // 286
    QT_TRANSLATE_NOOP("QTranslationUnit", "Send selectied colors to the right palette"),           // 287
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move canvas"),                                          // 288
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move selection"),                                       // 289
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rectangle selection"),                                  // 290
    QT_TRANSLATE_NOOP("QTranslationUnit", "Free selection"),                                       // 291
    QT_TRANSLATE_NOOP("QTranslationUnit", "Color picker"),                                         // 292
    QT_TRANSLATE_NOOP("QTranslationUnit", "Pen"),                                                  // 293
    QT_TRANSLATE_NOOP("QTranslationUnit", "Eraser"),                                               // 294
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remap pen"),                                            // 295
    QT_TRANSLATE_NOOP("QTranslationUnit", "Paint bucket"),                                         // 296
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 297
    QT_TRANSLATE_NOOP("QTranslationUnit", "File"),                                                 // 298
    QT_TRANSLATE_NOOP("QTranslationUnit", "Current group"),                                        // 299
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous sprite"),                                      // 300
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next sprite"),                                          // 301
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 302
    QT_TRANSLATE_NOOP("QTranslationUnit", "File"),                                                 // 303
    QT_TRANSLATE_NOOP("QTranslationUnit", "Layers as sprites"),                                    // 304
    QT_TRANSLATE_NOOP("QTranslationUnit", "New sprite"),                                           // 305
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo"),                                                 // 306
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo"),                                                 // 307
    QT_TRANSLATE_NOOP("QTranslationUnit", "Cut"),                                                  // 308
    QT_TRANSLATE_NOOP("QTranslationUnit", "Copy"),                                                 // 309
    QT_TRANSLATE_NOOP("QTranslationUnit", "Paste"),                                                // 310
    QT_TRANSLATE_NOOP("QTranslationUnit", "Original"),                                             // 311
    QT_TRANSLATE_NOOP("QTranslationUnit", "Increase zoom"),                                        // 312
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decrease zoom"),                                        // 313
    QT_TRANSLATE_NOOP("QTranslationUnit", "Actual size"),                                          // 314
    QT_TRANSLATE_NOOP("QTranslationUnit", "Properties"),                                           // 315
    QT_TRANSLATE_NOOP("QTranslationUnit", "Resize"),                                               // 316
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rotate"),                                               // 317
    QT_TRANSLATE_NOOP("QTranslationUnit", "Flip horizontally"),                                    // 318
    QT_TRANSLATE_NOOP("QTranslationUnit", "Flip vertically"),                                      // 319
    QT_TRANSLATE_NOOP("QTranslationUnit", "Crop"),                                                 // 320
    QT_TRANSLATE_NOOP("QTranslationUnit", "All"),                                                  // 321
    QT_TRANSLATE_NOOP("QTranslationUnit", "Deselect"),                                             // 322
    QT_TRANSLATE_NOOP("QTranslationUnit", "Invert"),                                               // 323
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add"),                                                  // 324
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add from sprite..."),                                   // 325
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete"),                                               // 326
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate"),                                            // 327
    QT_TRANSLATE_NOOP("QTranslationUnit", "Merge visible"),                                        // 328
    QT_TRANSLATE_NOOP("QTranslationUnit", "Merge all"),                                            // 329
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 330
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 331
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 332
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit"),                                                 // 333
    QT_TRANSLATE_NOOP("QTranslationUnit", "Insert code snippet"),                                  // 334
    QT_TRANSLATE_NOOP("QTranslationUnit", "New code snippet"),                                     // 335
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit code snippet"),                                    // 336
    QT_TRANSLATE_NOOP("QTranslationUnit", "All supported"),                                        // 337
    QT_TRANSLATE_NOOP("QTranslationUnit", "Discard changes"),                                      // 338
    QT_TRANSLATE_NOOP("QTranslationUnit", "Find"),                                                 // 339
    QT_TRANSLATE_NOOP("QTranslationUnit", "New"),                                                  // 340
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open"),                                                 // 341
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save"),                                                 // 342
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as..."),                                           // 343
    QT_TRANSLATE_NOOP("QTranslationUnit", "Run"),                                                  // 344
};

// The tool tips, indexed by the same ids as sourceTexts, so an entry added, removed or moved in
// one table needs the same change in the other. nullptr means that the id has no tip of its own
// and toolTip() gives its label instead: id 24 has none and shows "Clipboard container". Ids that
// share a label can differ here: 0 and 49 are both "New", but their tips are "Create a new
// project" and "New file (current editor)". The strings are also the keys of the translation
// lookup, so rewording one, even in its spacing, detaches it from its existing translations.
const char *const sourceToolTips[] = {
    QT_TRANSLATE_NOOP("QTranslationUnit", "Create a new project"),                                   // 0
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open a project"),                                         // 1
    QT_TRANSLATE_NOOP("QTranslationUnit", "Close the current project"),                              // 2
    QT_TRANSLATE_NOOP("QTranslationUnit", "Close all projects"),                                     // 3
    QT_TRANSLATE_NOOP("QTranslationUnit", "Close all projects, except the current"),                 // 4
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save all files of the current project"),                  // 5
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save all files of the current project as a new project"), // 6
    QT_TRANSLATE_NOOP("QTranslationUnit", "Create a backup of the current project"),                 // 7
    QT_TRANSLATE_NOOP("QTranslationUnit", "Load a backup of the current project"),                   // 8
    QT_TRANSLATE_NOOP("QTranslationUnit", "Check errors in the current project"),                    // 9
    QT_TRANSLATE_NOOP("QTranslationUnit", "Run the current project in T.A.R.K.O"),                   // 10
    QT_TRANSLATE_NOOP("QTranslationUnit", "Exit the program"),                                       // 11
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo the last change"),                                   // 12
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo the last undo operation"),                           // 13
    QT_TRANSLATE_NOOP("QTranslationUnit", "Cut the selection to the clipboard"),                     // 14
    QT_TRANSLATE_NOOP("QTranslationUnit", "Copy the selection to the clipboard"),                    // 15
    QT_TRANSLATE_NOOP("QTranslationUnit", "Paste the selection from the clipboard"),                 // 16
    QT_TRANSLATE_NOOP("QTranslationUnit", "Find/Replace text in a single line"),                     // 17
    QT_TRANSLATE_NOOP("QTranslationUnit", "Find/Replace text in multiple lines"),                    // 18
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the left panel"),                               // 19
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the right panel"),                              // 20
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the Organizer (right panel)"),                  // 21
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the Action list"),                              // 22
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the Calculator"),                                    // 23
    nullptr,                                                                                         // 24
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the State controller template list"),           // 25
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the text toolbar in all text editors"),         // 26
    QT_TRANSLATE_NOOP("QTranslationUnit", "Place the main axis at the center of the workspace"),     // 27
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the sprite cross"),                             // 28
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the animation cross"),                          // 29
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the extra cross"),                              // 30
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the Rulers"),                                   // 31
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the Guide lines"),                              // 32
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the CLSN 1"),                                   // 33
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the CLSN 2"),                                   // 34
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the CLSN 1 default"),                           // 35
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show/Hide the CLSN 2 default"),                           // 36
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show the Options window"),                                // 37
    nullptr,                                                                                         // 38
    nullptr,                                                                                         // 39
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show the Reference Documentation"),                       // 40
    QT_TRANSLATE_NOOP("QTranslationUnit", "Show the About window"),                                  // 41
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open a recent  project"),                                 // 42
    nullptr,                                                                                         // 43
    nullptr,                                                                                         // 44
    nullptr,                                                                                         // 45
    nullptr,                                                                                         // 46
    nullptr,                                                                                         // 47
    nullptr,                                                                                         // 48
    QT_TRANSLATE_NOOP("QTranslationUnit", "New file (current editor)"),                              // 49
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open file (current editor)"),                             // 50
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save file (current editor)"),                             // 51
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as a new file (current editor)"),                    // 52
    nullptr,                                                                                         // 53
    QT_TRANSLATE_NOOP("QTranslationUnit", "Actual size (100%)"),                                     // 54
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decrease the zoom level"),                                // 55
    QT_TRANSLATE_NOOP("QTranslationUnit", "Increase the zoom level"),                                // 56
    nullptr,                                                                                         // 57
    QT_TRANSLATE_NOOP("QTranslationUnit", "Go to the specified line"),                               // 58
    QT_TRANSLATE_NOOP("QTranslationUnit", "Go to the previous syntax error"),                        // 59
    QT_TRANSLATE_NOOP("QTranslationUnit", "Go to the next syntax error"),                            // 60
    QT_TRANSLATE_NOOP("QTranslationUnit", "Go to the previous deprecation"),                         // 61
    QT_TRANSLATE_NOOP("QTranslationUnit", "Go to the next deprecation"),                             // 62
    QT_TRANSLATE_NOOP("QTranslationUnit", "Comment/Uncomment all selected lines"),                   // 63
    nullptr,                                                                                         // 64
    QT_TRANSLATE_NOOP("QTranslationUnit", "New definitions"),                                        // 65
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open definitions from a file"),                           // 66
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save definitions"),                                       // 67
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save definitions as a new file"),                         // 68
    nullptr,                                                                                         // 69
    QT_TRANSLATE_NOOP("QTranslationUnit", "New sprites"),                                            // 70
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open sprites from a file"),                               // 71
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save sprites"),                                           // 72
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save sprites as a new file"),                             // 73
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add one or more sprites"),                                // 74
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the current sprite"),                              // 75
    QT_TRANSLATE_NOOP("QTranslationUnit", "Load a new image for the sprite from a file..."),         // 76
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save one or more sprites as image files..."),             // 77
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save one or more sprites as image files (aligned)..."),   // 78
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove free borders from the current sprite"),            // 79
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate the current sprite"),                           // 80
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete a group of sprites"),                              // 81
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rename a group of sprites"),                              // 82
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the Alignment Tool"),                                // 83
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the Image editor"),                                  // 84
    QT_TRANSLATE_NOOP("QTranslationUnit",
                      "Split the RGB channels of the current sprite as separate sprites"),              // 85
    QT_TRANSLATE_NOOP("QTranslationUnit", "Export one or more sprites..."),                             // 86
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import one or more sprites from an 'Export' file..."),       // 87
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import one or more sprites from another opened project..."), // 88
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import sprites from a sprite sheet..."),                     // 89
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch to the sprite of the current frame"),                 // 90
    nullptr,                                                                                            // 91
    nullptr,                                                                                            // 92
    nullptr,                                                                                            // 93
    nullptr,                                                                                            // 94
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous group of sprites from the current"),                // 95
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next group of sprites from the current"),                    // 96
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px to the left"),                           // 97
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px up"),                                    // 98
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px to the right"),                          // 99
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px down"),                                  // 100
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decompress on load (T.A.R.K.O. 1.x only)"),                  // 101
    QT_TRANSLATE_NOOP("QTranslationUnit", "Display the current sprite without transparency"),           // 102
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch the current palette to the palette of the sprite"),   // 103
    QT_TRANSLATE_NOOP("QTranslationUnit", "Enable OnionSkin"),                                          // 104
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (top, left)"),              // 105
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (top, right)"),             // 106
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (bottom, left)"),           // 107
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (bottom, right)"),          // 108
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (top, center)"),            // 109
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (bottom, center)"),         // 110
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (center, center)"),         // 111
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (center, left)"),           // 112
    QT_TRANSLATE_NOOP("QTranslationUnit", "Align the sprite with the guides (center, right)"),          // 113
    nullptr,                                                                                            // 114
    nullptr,                                                                                            // 115
    nullptr,                                                                                            // 116
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all palettes"),                                       // 117
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all unused palettes"),                                // 118
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add one or more palettes"),                                  // 119
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the current palette"),                                // 120
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all duplicate palettes"),                             // 121
    QT_TRANSLATE_NOOP("QTranslationUnit", "Define new colors to the palette from a file..."),           // 122
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the palette as a file..."),                             // 123
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch the palette color count (32 to 256 or 256 to 32)"),   // 124
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the palette Remap tool"),                               // 125
    nullptr,                                                                                            // 126
    nullptr,                                                                                            // 127
    nullptr,                                                                                            // 128
    QT_TRANSLATE_NOOP("QTranslationUnit", "Enable the Color picker for quick selection"),               // 129
    nullptr,                                                                                            // 130
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply the current palette to the specified sprites"),        // 131
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply the current palette to sprite groups"),                // 132
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit the palette in the 'Advanced palette editor'"),         // 133
    nullptr,                                                                                            // 134
    nullptr,                                                                                            // 135
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous group of palettes from the current"),               // 136
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next group of palettes from the current"),                   // 137
    nullptr,                                                                                            // 138
    nullptr,                                                                                            // 139
    nullptr,                                                                                            // 140
    QT_TRANSLATE_NOOP("QTranslationUnit", "New animations"),                                            // 141
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open animations from a file"),                               // 142
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save animations"),                                           // 143
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save animations as a new file"),                             // 144
    nullptr,                                                                                            // 145
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add a new animation"),                                       // 146
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the current animation"),                              // 147
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate the current animation"),                           // 148
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit the current animation as text"),                        // 149
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the current animation as an animated GIF..."),          // 150
    QT_TRANSLATE_NOOP("QTranslationUnit", "Play the current animation"),                                // 151
    QT_TRANSLATE_NOOP("QTranslationUnit", "Stop the animation"),                                        // 152
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add a new frame in the animation"),                          // 153
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the current frame"),                                  // 154
    nullptr,                                                                                            // 155
    nullptr,                                                                                            // 156
    nullptr,                                                                                            // 157
    nullptr,                                                                                            // 158
    QT_TRANSLATE_NOOP("QTranslationUnit", "Enable/disable the CLSN drawing mode for CLSN 1"),           // 159
    QT_TRANSLATE_NOOP("QTranslationUnit", "Enable/disable the CLSN drawing mode for CLSN 2"),           // 160
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all selected CLSNs"),                                 // 161
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all CLSNs of the current frame"),                     // 162
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove all CLSNs of the current animation"),                 // 163
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch the type of all selected CLSNs"),                     // 164
    QT_TRANSLATE_NOOP("QTranslationUnit", "Switch all selected CLSNs between regular and default"),     // 165
    QT_TRANSLATE_NOOP("QTranslationUnit", "Copy all CLSNs of the previous frame"),                      // 166
    nullptr,                                                                                            // 167
    QT_TRANSLATE_NOOP("QTranslationUnit",
                      "Import one or more animations from another opened project..."),                 // 168
    nullptr,                                                                                           // 169
    nullptr,                                                                                           // 170
    nullptr,                                                                                           // 171
    nullptr,                                                                                           // 172
    nullptr,                                                                                           // 173
    nullptr,                                                                                           // 174
    nullptr,                                                                                           // 175
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px to the left"),                          // 176
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px up"),                                   // 177
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px to the right"),                         // 178
    QT_TRANSLATE_NOOP("QTranslationUnit", "Move the sprite 1px down"),                                 // 179
    nullptr,                                                                                           // 180
    nullptr,                                                                                           // 181
    nullptr,                                                                                           // 182
    nullptr,                                                                                           // 183
    nullptr,                                                                                           // 184
    nullptr,                                                                                           // 185
    nullptr,                                                                                           // 186
    nullptr,                                                                                           // 187
    nullptr,                                                                                           // 188
    nullptr,                                                                                           // 189
    nullptr,                                                                                           // 190
    nullptr,                                                                                           // 191
    nullptr,                                                                                           // 192
    nullptr,                                                                                           // 193
    nullptr,                                                                                           // 194
    nullptr,                                                                                           // 195
    nullptr,                                                                                           // 196
    nullptr,                                                                                           // 197
    nullptr,                                                                                           // 198
    nullptr,                                                                                           // 199
    nullptr,                                                                                           // 200
    nullptr,                                                                                           // 201
    nullptr,                                                                                           // 202
    nullptr,                                                                                           // 203
    QT_TRANSLATE_NOOP("QTranslationUnit", "New commands"),                                             // 204
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open commands from a file"),                                // 205
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save commands"),                                            // 206
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save commands as a new file"),                              // 207
    nullptr,                                                                                           // 208
    QT_TRANSLATE_NOOP("QTranslationUnit", "New states"),                                               // 209
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open states from a file"),                                  // 210
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save states"),                                              // 211
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save states as a new file"),                                // 212
    nullptr,                                                                                           // 213
    nullptr,                                                                                           // 214
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the PalFX editor"),                                    // 215
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the Offset viewer"),                                   // 216
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the Throw creator"),                                   // 217
    nullptr,                                                                                           // 218
    nullptr,                                                                                           // 219
    nullptr,                                                                                           // 220
    nullptr,                                                                                           // 221
    QT_TRANSLATE_NOOP("QTranslationUnit", "New sounds"),                                               // 222
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open sounds from a file"),                                  // 223
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save sounds"),                                              // 224
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save sounds as a new file"),                                // 225
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add one or more sounds"),                                   // 226
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the current sound"),                                 // 227
    QT_TRANSLATE_NOOP("QTranslationUnit", "Load a new WAV for the sound from a file..."),              // 228
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the sound as WAV..."),                                 // 229
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate the current sound"),                              // 230
    QT_TRANSLATE_NOOP("QTranslationUnit", "Delete a group of sounds"),                                 // 231
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rename a group of sounds"),                                 // 232
    QT_TRANSLATE_NOOP("QTranslationUnit", "Play the current sound"),                                   // 233
    QT_TRANSLATE_NOOP("QTranslationUnit", "Play the current sound with infinite loop"),                // 234
    QT_TRANSLATE_NOOP("QTranslationUnit", "Stop the sound"),                                           // 235
    QT_TRANSLATE_NOOP("QTranslationUnit", "Export one or more sounds"),                                // 236
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import one or more sounds from an 'Export' file..."),       // 237
    QT_TRANSLATE_NOOP("QTranslationUnit", "Import one or more sounds from another opened project..."), // 238
    nullptr,                                                                                           // 239
    nullptr,                                                                                           // 240
    QT_TRANSLATE_NOOP("QTranslationUnit", "Previous group of sounds from the current"),                // 241
    QT_TRANSLATE_NOOP("QTranslationUnit", "Next group of sounds from the current"),                    // 242
    nullptr,                                                                                           // 243
    nullptr,                                                                                           // 244
    nullptr,                                                                                           // 245
    nullptr,                                                                                           // 246
    nullptr,                                                                                           // 247
    nullptr,                                                                                           // 248
    nullptr,                                                                                           // 249
    nullptr,                                                                                           // 250
    nullptr,                                                                                           // 251
    nullptr,                                                                                           // 252
    nullptr,                                                                                           // 253
    nullptr,                                                                                           // 254
    nullptr,                                                                                           // 255
    nullptr,                                                                                           // 256
    nullptr,                                                                                           // 257
    nullptr,                                                                                           // 258
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open palette from a file..."),                              // 259
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save current palette to a new file..."),                    // 260
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decrease the zoom level"),                                  // 261
    QT_TRANSLATE_NOOP("QTranslationUnit", "Increase the zoom level"),                                  // 262
    QT_TRANSLATE_NOOP("QTranslationUnit", "Load the current image from a file..."),                    // 263
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the current image to a file..."),                      // 264
    nullptr,                                                                                           // 265
    nullptr,                                                                                           // 266
    nullptr,                                                                                           // 267
    nullptr,                                                                                           // 268
    nullptr,                                                                                           // 269
    nullptr,                                                                                           // 270
    nullptr,                                                                                           // 271
    nullptr,                                                                                           // 272
    nullptr,                                                                                           // 273
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo the last change in the current palette"),              // 274
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo the last undo operation"),                             // 275
    QT_TRANSLATE_NOOP("QTranslationUnit", "Adapt image to match the colors of the palette"),           // 276
    QT_TRANSLATE_NOOP("QTranslationUnit",
                      "Invert all colors of the palette (keep first and last Alphas)"),    // 277
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save as group/index in the sprites editor..."), // 278
    QT_TRANSLATE_NOOP("QTranslationUnit", "Commit changes to the current palette"),        // 279
    QT_TRANSLATE_NOOP("QTranslationUnit", "Commit image changes to the current sprite"),   // 280
    QT_TRANSLATE_NOOP("QTranslationUnit", "Enable the Color picker for quick selection"),  // 281
    QT_TRANSLATE_NOOP("QTranslationUnit", "Apply the changes"),                            // 282
    QT_TRANSLATE_NOOP("QTranslationUnit", "Reset the changes to default"),                 // 283
    nullptr,                                                                               // 284
    nullptr,                                                                               // 285
    nullptr,                                                                               // 286
    nullptr,                                                                               // 287
    nullptr,                                                                               // 288
    nullptr,                                                                               // 289
    nullptr,                                                                               // 290
    nullptr,                                                                               // 291
    nullptr,                                                                               // 292
    nullptr,                                                                               // 293
    nullptr,                                                                               // 294
    nullptr,                                                                               // 295
    nullptr,                                                                               // 296
    QT_TRANSLATE_NOOP("QTranslationUnit", "Create a new image"),                           // 297
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open an image from a file..."),                 // 298
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the current group in separate layers..."), // 299
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the previous sprite"),                     // 300
    QT_TRANSLATE_NOOP("QTranslationUnit", "Open the next sprite"),                         // 301
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the image"),                               // 302
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the image to a new file..."),              // 303
    QT_TRANSLATE_NOOP("QTranslationUnit",
                      "Save each layer as a sprite based on the group and index of the layers's name"), // 304
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save all layers merged as a new sprite"),                    // 305
    QT_TRANSLATE_NOOP("QTranslationUnit", "Undo the last change"),                                      // 306
    QT_TRANSLATE_NOOP("QTranslationUnit", "Redo the last undo operation"),                              // 307
    QT_TRANSLATE_NOOP("QTranslationUnit", "Cut the selection to the clipboard"),                        // 308
    QT_TRANSLATE_NOOP("QTranslationUnit", "Copy the selection to the clipboard"),                       // 309
    QT_TRANSLATE_NOOP("QTranslationUnit", "Paste the selection from the clipboard"),                    // 310
    QT_TRANSLATE_NOOP("QTranslationUnit", "Split the viewport with the Original size at left"),         // 311
    QT_TRANSLATE_NOOP("QTranslationUnit", "Increase the zoom level"),                                   // 312
    QT_TRANSLATE_NOOP("QTranslationUnit", "Decrease the zoom level"),                                   // 313
    QT_TRANSLATE_NOOP("QTranslationUnit", "Actual size (100%)"),                                        // 314
    QT_TRANSLATE_NOOP("QTranslationUnit", "Canvas properties (format and size)"),                       // 315
    QT_TRANSLATE_NOOP("QTranslationUnit", "Resize all layers"),                                         // 316
    QT_TRANSLATE_NOOP("QTranslationUnit", "Rotate all layers"),                                         // 317
    QT_TRANSLATE_NOOP("QTranslationUnit", "Flip all layers horizontally"),                              // 318
    QT_TRANSLATE_NOOP("QTranslationUnit", "Flip all layers vertically"),                                // 319
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove free borders from the image"),                        // 320
    QT_TRANSLATE_NOOP("QTranslationUnit", "Select the entire canvas"),                                  // 321
    QT_TRANSLATE_NOOP("QTranslationUnit", "Clear any selection"),                                       // 322
    QT_TRANSLATE_NOOP("QTranslationUnit", "Invert the current selection"),                              // 323
    QT_TRANSLATE_NOOP("QTranslationUnit", "Add a new layer"),                                           // 324
    nullptr,                                                                                            // 325
    QT_TRANSLATE_NOOP("QTranslationUnit", "Remove the current layer"),                                  // 326
    QT_TRANSLATE_NOOP("QTranslationUnit", "Duplicate the current layer"),                               // 327
    QT_TRANSLATE_NOOP("QTranslationUnit", "Merge all visible layers into one"),                         // 328
    QT_TRANSLATE_NOOP("QTranslationUnit", "Merge all layers into one"),                                 // 329
    QT_TRANSLATE_NOOP("QTranslationUnit", "Reset all colors of the palette to default"),                // 330
    QT_TRANSLATE_NOOP("QTranslationUnit", "Define new colors to the palette from a file..."),           // 331
    QT_TRANSLATE_NOOP("QTranslationUnit", "Save the palette as a file..."),                             // 332
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit the palette in the 'Advanced palette editor'"),         // 333
    QT_TRANSLATE_NOOP("QTranslationUnit", "Insert the current code snippet"),                           // 334
    QT_TRANSLATE_NOOP("QTranslationUnit", "Create a new code snippet"),                                 // 335
    QT_TRANSLATE_NOOP("QTranslationUnit", "Edit the current code snippet"),                             // 336
    nullptr,                                                                                            // 337
    nullptr,                                                                                            // 338
    nullptr,                                                                                            // 339
    nullptr,                                                                                            // 340
    nullptr,                                                                                            // 341
    nullptr,                                                                                            // 342
    nullptr,                                                                                            // 343
    nullptr,                                                                                            // 344
};

// The table is declared without a size, so its length comes from its entries: the last id is 344,
// which makes 345. Declared with a fixed size instead, a forgotten entry at the end would silently
// become a null pointer. A comma lost between two entries is caught as well, because the adjacent
// literals merge into one and the length drops by one. The check sees only the length: two swapped
// entries pass it, and an entry inserted in the middle moves every later id, so that one put in at
// 64 would push "Definitions" to 65.
static_assert(sizeof sourceTexts / sizeof *sourceTexts == QTranslationUnit::count, "one text per id");
// The bounds test in toolTip() compares the id with count and not with the length of this table,
// so a shorter table would be read past its end. An id without a tip therefore still needs its
// nullptr line, which counts as an entry like the others. A new id means one entry in each table
// and a count raised by one, or the build stops at one of these two checks.
static_assert(sizeof sourceToolTips / sizeof *sourceToolTips == QTranslationUnit::count,
              "one tool tip per id");

// The single way from a table entry to a displayed string, shared by text() and toolTip(). The
// lookup runs at the moment of the call against the translators then installed in the application;
// when none has a translation, Qt returns the English source itself, so an incomplete language
// shows English and not blanks. The source must not be null, which is why toolTip() tests its
// entry before calling.
QString translated(const char *source) {
    // The context given here has to equal the first argument of the QT_TRANSLATE_NOOP entries.
    // That macro leaves only the plain literal in the table; its context is read by Qt's
    // extraction tool, which files the string under it. With a different name here the lookup
    // would miss and the interface would stay in English. No disambiguation is passed, so equal
    // sources share one translation: the "Save" of ids 5, 51 and 67 cannot be translated in three
    // different ways.
    return QCoreApplication::translate("QTranslationUnit", source);
}

} // namespace

// Gives the label of an id in the current language, and a null QString for an id outside the
// table, so a wrong id shows up as an empty label and not as a failed call. It is also the
// fallback of toolTip() and the source of the title in translateMenu().
QString QTranslationUnit::text(uint id) const {
    // The id is unsigned, so this one comparison covers both ends: an int of -1 passed by a caller
    // arrives as the largest uint value and fails the test like any id from 345 up. The
    // conditional evaluates only the chosen branch, so the table is not read for such an id. No
    // null test is needed on the entry, since every line of sourceTexts holds a string.
    return id < count ? translated(sourceTexts[id]) : QString();
}

// Gives the tool tip of an id, or its label when it has no tip of its own, so that callers need
// not handle the difference. Id 54 has both and gives "Actual size (100%)", while id 53 has only a
// label and gives "Zoom"; both are then translated. An id out of range takes the fallback too and
// ends as the null string that text() returns.
QString QTranslationUnit::toolTip(uint id) const {
    // The condition groups as (id < count && sourceToolTips[id]), with the conditional operator
    // applied last. The range test has to stand first: && stops at a false left side, so the table
    // is not indexed with an id beyond its end. The second part tests the pointer and not the
    // content, so only nullptr selects the label; an entry of "" would count as a tip of its own.
    // Passing the null pointer on to translated() would lose the fallback, since the label is
    // chosen here and nowhere later.
    return id < count && sourceToolTips[id] ? translated(sourceToolTips[id]) : text(id);
}

// Answers with the same null string for any id, valid or not, which is why the parameter has no
// name. It takes an id like text() and toolTip(), so translateMenu() can treat the three kinds of
// help text alike.
QString QTranslationUnit::whatsThis(uint) const {
    // A null QString is also an empty one, so code that tests the result with isEmpty() sees no
    // help text. Setting it on a widget removes whatever "What's This" text the widget had before.
    return QString();
}

// Gives a menu its title and help texts from one id, replacing what it had. The menu keeps the
// resulting strings and not the id, so after a change of language this has to be called again with
// the same id. Only the menu itself is touched: the actions and submenus inside it keep their
// texts and need calls of their own. With id 42 the title becomes the translation of "Open
// recent", and the tool tip and status tip both come from that id's entry in the tip table.
void QTranslationUnit::translateMenu(QMenu *menu, uint id) const {
    // A null menu is accepted and ignored, so a caller may pass a menu that it has not created.
    // The id gets no such test: one out of range still reaches the setters below and blanks the
    // title and the tips, because text() and toolTip() both return a null string for it.
    if (!menu) return;
    // In a menu title Qt reads "&" as the mark of the keyboard mnemonic. The English sources
    // contain none, so a mnemonic appears only where a translation brings one in.
    menu->setTitle(text(id));
    // For an id without a tip this is the same string as the title: id 57 gives "Code" for both.
    // The menu's tool tip therefore cannot be used to tell whether the id has an entry of its own
    // in the tip table.
    menu->setToolTip(toolTip(id));
    // Reads back the tool tip set on the line above, which keeps the two equal without a second
    // translation lookup. The order matters: placed before setToolTip(), this would copy the tip
    // left from an earlier call, for example the one in the previous language, or an empty one on
    // a new menu.
    menu->setStatusTip(menu->toolTip());
    // whatsThis() returns an empty string for every id, so this clears any such text that was set
    // on the menu elsewhere. A "What's This" text meant for a single menu has to be set after this
    // call, and again after each later one.
    menu->setWhatsThis(whatsThis(id));
}

#include "moc_qtranslationunit.cpp"
