#!/usr/bin/env python3
"""Builds the UI text table from the translators' catalogues.

Each assets/translations/<lang>.po holds the English texts as msgids and one language's texts as msgstrs.
The build turns them into one constant table (the program reads no catalogue at run time), in the order of
the first catalogue, and stops with a message naming the file and text when the catalogues don't hold the
same texts or one is left untranslated.

Usage: text_table.py OUT_CPP OUT_HEADER es.po pt.po fr.po de.po
"""
import sys

ESCAPES = {'n': '\n', 't': '\t', '"': '"', '\\': '\\'}


def unquote(lit, where):
    if len(lit) < 2 or lit[0] != '"' or lit[-1] != '"':
        sys.exit(f'{where}: expected a quoted string')
    out, i, body = [], 0, lit[1:-1]
    while i < len(body):
        c = body[i]
        if c == '\\':
            if i + 1 >= len(body) or body[i + 1] not in ESCAPES:
                sys.exit(f'{where}: unknown escape')
            out.append(ESCAPES[body[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def read_po(path):
    """[(msgid, msgstr, comment)] in file order, the header entry left out."""
    entries, cur, field, comment, fuzzy = [], None, None, [], False
    def finish():
        nonlocal cur
        if cur is not None:
            if cur['msgid'] != '':
                entries.append((cur['msgid'], cur['msgstr'], ' '.join(cur['comment']), cur['fuzzy'], cur['line']))
            cur = None
    with open(path, encoding='utf-8') as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            where = f'{path}:{n}'
            if not line:
                continue
            if line.startswith('#'):
                finish()
                if line.startswith('#.'):
                    comment.append(line[2:].strip())
                elif line.startswith('#,') and 'fuzzy' in line:
                    fuzzy = True
                continue
            if line.startswith('msgid '):
                finish()
                cur = {'msgid': unquote(line[6:], where), 'msgstr': None, 'comment': comment, 'fuzzy': fuzzy,
                       'line': n}
                comment, fuzzy, field = [], False, 'msgid'
            elif line.startswith('msgstr '):
                if cur is None or cur['msgstr'] is not None:
                    sys.exit(f'{where}: msgstr without its msgid')
                cur['msgstr'] = unquote(line[7:], where)
                field = 'msgstr'
            elif line.startswith('"'):
                if cur is None:
                    sys.exit(f'{where}: text outside an entry')
                cur[field] += unquote(line, where)
            else:
                sys.exit(f'{where}: not understood (only msgid, msgstr and comments are used)')
    finish()
    return entries


def cpp(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"').replace('\n', '\\n').replace('\t', '\\t') + '"'


def main():
    out_cpp, out_h, catalogues = sys.argv[1], sys.argv[2], sys.argv[3:]
    tables = []
    for path in catalogues:
        seen, table = set(), {}
        for msgid, msgstr, comment, fuzzy, line in read_po(path):
            if msgid in seen:
                sys.exit(f'{path}:{line}: "{msgid}" is in the catalogue twice')
            if fuzzy or not msgstr:
                sys.exit(f'{path}:{line}: "{msgid}" has no finished translation')
            seen.add(msgid)
            table[msgid] = (msgstr, comment)
        tables.append((path, table))
    first_path, first = tables[0]
    for path, table in tables[1:]:
        for msgid in first:
            if msgid not in table:
                sys.exit(f'{path}: "{msgid}" is missing (it is in {first_path})')
        for msgid in table:
            if msgid not in first:
                sys.exit(f'{path}: "{msgid}" is not in {first_path}')

    rows = []
    for msgid, (_, comment) in first.items():
        if comment:
            rows.append(f'    // {comment}')
        texts = [msgid] + [table[msgid][0] for _, table in tables]
        rows.append('    {{' + ', '.join(cpp(t) for t in texts) + '}},')
    body = '\n'.join(rows)
    sources = ', '.join(p.rsplit('/', 1)[-1] for p, _ in tables)
    write(out_cpp, f'''// Generated at build time from {sources}; edit the catalogues, not this file.
#include "base/tr.h"

namespace vorna {{

// clang-format off
constinit const std::array<TextRow, text_table_rows> text_table = {{{{
{body}
}}}};
// clang-format on

}} // namespace vorna
''')
    write(out_h, f'''// Generated at build time from the translation catalogues.
#pragma once
#include <cstddef>

namespace vorna {{
inline constexpr size_t text_table_rows = {len(first)};
}} // namespace vorna
''')


def write(path, text):
    # Leave an unchanged file alone so that nothing that includes it is rebuilt.
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
