#!/usr/bin/env python3
"""Turns tolua++'s output into the engine's binding conventions.

- Pointer results go through toluafix_pushusertype: engine objects are recorded in the
  script registry (and neutralised when they die), value types are pushed as they are.
- Script-owned values are freed with toluafix_delete: engine objects are released, never
  deleted, so a node a script made and added to a parent outlives its Lua value.
- LUA_FUNCTION parameters become handler ids, checked with toluafix_isfunction; LUA_TABLE
  parameters are passed on as their stack index.
- Strings, numbers and booleans are checked strictly, so a wrong argument reaches the
  argument error rather than another overload.

Every rewrite is a textual substitution of a call: no wrapper gains work per call.

Usage: postprocess.py RAW_CPP OUT_CPP UNBOUND_LIST
"""
import re
import sys


def rewrite(text):
    text = text.replace('#include "tolua++.h"',
                        '#include "tolua++.h"\n#include "scripting/lua/fennec_support/tolua_fix.h"', 1)

    text = re.sub(r'tolua_pushusertype\(tolua_S,\(void\*\)tolua_ret,',
                  'toluafix_pushusertype(tolua_S,tolua_ret,', text)
    text = text.replace('Mtolua_delete(self);', 'toluafix_delete(self);')

    for kind, check, convert in (('LUA_FUNCTION', 'toluafix_isfunction', 'toluafix_ref_function'),
                                 ('LUA_TABLE', 'toluafix_istable', 'toluafix_totable')):
        text = re.sub(r'\(tolua_isvaluenil\(tolua_S,(\d+),&tolua_err\) \|\| '
                      r'!tolua_isusertype\(tolua_S,\1,"%s",(\d+),&tolua_err\)\)' % kind,
                      r'!%s(tolua_S,\1,"%s",\2,&tolua_err)' % (check, kind), text)
        text = re.sub(r'!tolua_isusertype\(tolua_S,(\d+),"%s",(\d+),&tolua_err\)' % kind,
                      r'!%s(tolua_S,\1,"%s",\2,&tolua_err)' % (check, kind), text)
        text = re.sub(r'\*\(\(%s\*\)\s*tolua_tousertype\(tolua_S,(\d+),0\)\)' % kind,
                      r'%s(tolua_S,\1,0)' % convert, text)
        # The placeholder types are no Lua classes.
        text = text.replace(' tolua_usertype(tolua_S,"%s");\n' % kind, '')

    for loose, strict in (('tolua_isstring', 'toluafix_isstring_strict'),
                          ('tolua_isnumber', 'toluafix_isnumber_strict'),
                          ('tolua_isboolean', 'toluafix_isboolean_strict')):
        text = re.sub(r'\b%s\(' % loose, strict + '(', text)
    return text


def bound_classes(text):
    return set(re.findall(r'tolua_cclass\(tolua_S,"([^"]+)"', text))


def main():
    raw_path, out_path, unbound_path = sys.argv[1:4]
    with open(raw_path, encoding='utf-8') as f:
        text = f.read()
    with open(unbound_path, encoding='utf-8') as f:
        unbound = {line.strip() for line in f if line.strip()}

    listed = sorted(bound_classes(text) & unbound)
    if listed:
        sys.stderr.write('%s: bound classes still listed as unbound in %s: %s\n'
                         % (raw_path, unbound_path, ', '.join(listed)))
        return 1

    with open(out_path, 'w', encoding='utf-8') as f:
        f.write(rewrite(text))
    return 0


if __name__ == '__main__':
    sys.exit(main())
