// The parameters the state controllers' readers take, type by type, with the kind of value each
// takes and the lines a reader needs beside it: the table the tests of the readers share (the
// editor's description of the language is checked against it, and the run of extreme values
// walks it). The keys and kinds are the rows' own (SCtrl_TypeParams, the type table
// engine/characters/sctrl/sctrl_types.inc); the lines a reader needs are the tests' addition. The
// syntax agreement test proves it against the readers (every value of a kind taken or refused as
// the kind says) and against the editor's description.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tkt {

// One parameter of one controller type.
struct ControllerParam {
    std::string key;  // lower case; for the indexed variables the name before "("
    std::string kind; // the kind of value: int, float, int2, float2, int3, float3, exact3, int3or4,
                      // params, spark, animf, soundvalue, sound, priority, team, groundtype,
                      // animtype, statetype, movetype, physics, attr, postype, trans, helpertype,
                      // special, text, vel, bindpos, anyword, name, varint, varfloat
    bool ownLines;    // lines replace the controller's base lines
    std::vector<std::string> lines;
};

struct ControllerParams {
    std::vector<std::string> base; // lines the reader needs to take the controller at all
    std::vector<ControllerParam> params;
    const ControllerParam *Find(const std::string &key) const;
    // The lines beside a line of the key that let the reader take the controller.
    std::vector<std::string> LinesBeside(const std::string &key) const;
};

// Every controller type by its lower-case name.
const std::map<std::string, ControllerParams> &ControllerParamTable();

// The key of a "key = value" line, lower case, without an index "(n)".
std::string KeyOfLine(const std::string &line);

} // namespace tkt
