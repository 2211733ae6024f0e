#!/usr/bin/env python3
"""Generate the export glue of libInterfaceTavro from src/api/exports.tsv.

The table holds one row per entry point. An entry point is exported only once
src/api/*.cpp defines it (no stub ever answers success), so the generated
files cover the built entry points only:

  InterfaceTavro.h      public C header, declarations in table order, each
                        with its parameter names and summary, followed by the
                        same declaration under each of its other names
  logged_names.h        the name each built wrapper logs (api::logged::NAME)
  aliases.cpp           one C-linkage thunk per other name, named by asm label
  exports.map           GNU ld version script: exactly the exported names
  InterfaceTavro.def    module-definition file for the Windows build (with
                        --stdcall-def: the 32-bit form, Name@N internal names,
                        and InterfaceTavro.imports.def for its import library)
  exported_names.txt    every exported name, sorted, one per line

Outputs are rewritten only when their content changes, so that an unchanged
table does not rebuild the library.

The table module part (load_table, TableError, ...) is also used by
tools/check_export_table.py.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

COLUMNS = [
    "canonical",
    "other_names",
    "args",
    "c_types",
    "params",
    "type_notes",
    "frame",
    "logged_name",
    "family",
    "operation",
    "notes",
    "summary",
]

# Argument kinds of the table and the C type each one has, except '?', whose
# type is read from the c_types column alone.
KIND_TYPES = {
    "s": "const char*",
    "d": "int",
    "w": "int",
    "c": "char",
    "b": "int",
    "→s": "char*",
    "→d": "int*",
    "→b": "int*",
}
UNNAMED_KIND = "?"
BOTH_WAYS_MARK = "↔"

# Types a '?' argument may take: each fits the one stack slot of the calling
# convention.
ALLOWED_TYPES = {
    "const char*", "char*", "int", "int*", "char",
    "unsigned char*", "unsigned short*", "unsigned int*",
    "void*", "const void*",
}

FRAMES = {"A", "B", "C", "D", "E", "F0", "F1", "G", "H", "X"}

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
# Parameter names are written into the public header, which C and C++ both
# read, and into the api sources: none may be a keyword of either language.
KEYWORDS = frozenset("""
    alignas alignof and and_eq asm atomic_cancel atomic_commit atomic_noexcept auto bitand bitor
    bool break case catch char char8_t char16_t char32_t class co_await co_return co_yield compl
    concept const const_cast consteval constexpr constinit continue decltype default delete do
    double dynamic_cast else enum explicit export extern false float for friend goto if inline int
    long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected
    public reflexpr register reinterpret_cast requires restrict return short signed sizeof static
    static_assert static_cast struct switch synchronized template this thread_local throw true try
    typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq
    _Alignas _Alignof _Atomic _Bool _Complex _Generic _Imaginary _Noreturn _Static_assert
    _Thread_local""".split())
DEFINITION = re.compile(r"TAVRO_API\s+int\s+TAVRO_CALL\s+(\w+)\s*\(")
LOGGED_NAME_USE = re.compile(r"\blogged::(\w+)")
SPELLED_NAME = re.compile(r"\"_?C?TAVRO")

HEADER_GUARD = "INTERFACETAVRO_H"
GENERATED_NOTE = "Generated from src/api/exports.tsv by tools/gen_exports.py; do not edit."


class TableError(Exception):
    pass


@dataclass
class EntryPoint:
    line: int
    canonical: str
    others: list[str]
    kinds: list[str]
    types: list[str]
    type_notes: str
    frame: str
    logged_name: str
    family: str
    operation: str
    notes: str
    params: list[str] = field(default_factory=list)
    summary: str = ""
    alias_ids: list[int] = field(default_factory=list)

    @property
    def names(self) -> list[str]:
        return [self.canonical] + self.others


def _base_kind(kind: str) -> str:
    return kind[:-1] if kind.endswith(BOTH_WAYS_MARK) else kind


def param_problems(params: list[str], types: list[str]) -> list[str]:
    """What is wrong with one row's parameter names, as readable messages."""
    problems = []
    if len(params) != len(types):
        problems.append(f"{len(params)} parameter names but {len(types)} C types")
    seen = set()
    for name in params:
        if not IDENTIFIER.match(name):
            problems.append(f"parameter name '{name}' is not a C identifier")
        elif name in KEYWORDS:
            problems.append(f"parameter name '{name}' is a C or C++ keyword")
        elif name.startswith("_") or "__" in name:
            problems.append(f"parameter name '{name}' is a reserved identifier")
        if name in seen:
            problems.append(f"parameter name '{name}' appears twice")
        seen.add(name)
    return problems


def comment_text_problems(text: str, what: str) -> list[str]:
    """A text that goes into a C comment of the public header."""
    problems = []
    if "*/" in text or "/*" in text:
        problems.append(f"{what} holds a comment delimiter")
    if any(ord(ch) < 0x20 or ord(ch) > 0x7E for ch in text):
        problems.append(f"{what} is not plain printable ASCII")
    return problems


def summary_problems(summary: str) -> list[str]:
    """The summary goes into a C comment of the public header."""
    return (["no summary"] if not summary else []) + comment_text_problems(summary, "summary")


def load_table(path: Path) -> list[EntryPoint]:
    """Read the table and check what every consumer relies on: the columns,
    argument kinds that match their C types, and names that can be symbols."""
    text = path.read_text(encoding="utf-8")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines:
        raise TableError(f"{path}: empty table")
    header = lines[0].split("\t")
    if header != COLUMNS:
        raise TableError(f"{path}:1: header must be {' | '.join(COLUMNS)}, found {' | '.join(header)}")
    entries: list[EntryPoint] = []
    alias_id = 0
    for number, raw in enumerate(lines[1:], start=2):
        where = f"{path}:{number}"
        if raw.strip() == "":
            raise TableError(f"{where}: empty line")
        cells = raw.split("\t")
        if len(cells) != len(COLUMNS):
            raise TableError(f"{where}: {len(cells)} columns, expected {len(COLUMNS)}")
        cols = dict(zip(COLUMNS, cells))
        canonical = cols["canonical"].strip()
        others = [n.strip() for n in cols["other_names"].split(",")] if cols["other_names"].strip() else []
        kinds = cols["args"].split()
        types = [t.strip() for t in cols["c_types"].split(";")] if cols["c_types"].strip() else []
        for name in [canonical] + others:
            if not IDENTIFIER.match(name):
                raise TableError(f"{where}: '{name}' is not a valid symbol name")
        # The canonical name is written as a C identifier in the header and the
        # api sources, so it must not be one that C or C++ reserve.
        if canonical.startswith("_") or "__" in canonical:
            raise TableError(f"{where}: canonical name '{canonical}' is a reserved identifier")
        if len(kinds) != len(types):
            raise TableError(f"{where}: {canonical}: {len(kinds)} arguments but {len(types)} C types")
        for index, (kind, ctype) in enumerate(zip(kinds, types), start=1):
            base = _base_kind(kind)
            if base == UNNAMED_KIND:
                if ctype not in ALLOWED_TYPES:
                    raise TableError(f"{where}: {canonical}: a{index} has type '{ctype}', not one of {sorted(ALLOWED_TYPES)}")
            elif base in KIND_TYPES:
                if ctype != KIND_TYPES[base]:
                    raise TableError(f"{where}: {canonical}: a{index} of kind {kind} must be '{KIND_TYPES[base]}', found '{ctype}'")
            else:
                raise TableError(f"{where}: {canonical}: unknown argument kind '{kind}'")
        params = [p.strip() for p in cols["params"].split(";")] if cols["params"].strip() else []
        problems = (param_problems(params, types) + summary_problems(cols["summary"].strip())
                    + comment_text_problems(cols["type_notes"].strip(), "type note"))
        if problems:
            raise TableError(f"{where}: {canonical}: {problems[0]}")
        if UNNAMED_KIND in [_base_kind(k) for k in kinds] and not cols["type_notes"].strip():
            raise TableError(f"{where}: {canonical}: unnamed arguments need a type note")
        frame = cols["frame"].strip()
        if frame not in FRAMES:
            raise TableError(f"{where}: {canonical}: unknown frame '{frame}'")
        ids = list(range(alias_id, alias_id + len(others)))
        alias_id += len(others)
        entries.append(EntryPoint(
            line=number, canonical=canonical, others=others, kinds=kinds, types=types,
            type_notes=cols["type_notes"].strip(), frame=frame,
            logged_name=cols["logged_name"].strip(), family=cols["family"].strip(),
            operation=cols["operation"].strip(), notes=cols["notes"].strip(), params=params,
            summary=cols["summary"].strip(), alias_ids=ids))
    seen: dict[str, int] = {}
    for entry in entries:
        for name in entry.names:
            if name in seen:
                raise TableError(f"{path}:{entry.line}: '{name}' is already a name on line {seen[name]}")
            seen[name] = entry.line
    return entries


def find_built(api_dir: Path) -> dict[str, Path]:
    """Names defined in the api sources the way the entry points are written."""
    built: dict[str, Path] = {}
    for source in sorted(api_dir.glob("*.cpp")):
        for line in source.read_text(encoding="utf-8", errors="replace").splitlines():
            match = DEFINITION.search(line)
            if match and "//" not in line[:match.start()]:
                built.setdefault(match.group(1), source)
    return built


def logged_name_problems(api_dir: Path) -> list[str]:
    """A wrapper takes the name it logs from api::logged, under its own name:
    never a name spelled by hand, never another entry point's constant."""
    problems = []
    for source in sorted(api_dir.glob("*.cpp")):
        text = source.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), start=1):
            code = line.split("//", 1)[0]
            if SPELLED_NAME.search(code):
                problems.append(f"{source}:{number}: an entry-point name spelled by hand; "
                                f"use api::logged::<canonical name>")
        definitions = [(m.start(), m.group(1)) for m in DEFINITION.finditer(text)]
        for index, (start, name) in enumerate(definitions):
            end = definitions[index + 1][0] if index + 1 < len(definitions) else len(text)
            for use in LOGGED_NAME_USE.finditer(text, start, end):
                if use.group(1) != name:
                    line = text.count("\n", 0, use.start()) + 1
                    problems.append(f"{source}:{line}: {name} logs the name of {use.group(1)}")
    return problems


def _params(entry: EntryPoint) -> str:
    if not entry.types:
        return "void"
    return ", ".join(f"{ctype} {name}" for ctype, name in zip(entry.types, entry.params))


ARGUMENT_REF = re.compile(r"\ba([0-9]+)\b")


def argument_notes(entry: EntryPoint) -> str:
    """The type notes as the header shows them: each a1, a2, ... named by its parameter, so that
    what they say of an argument (its role, the size of the buffer it fills) reaches the caller."""
    def name(match: re.Match) -> str:
        index = int(match.group(1)) - 1
        return entry.params[index] if 0 <= index < len(entry.params) else match.group(0)
    return ARGUMENT_REF.sub(name, entry.type_notes)


def _comment(entry: EntryPoint) -> list[str]:
    """The declaration's comment: the summary, the argument notes, wrapped, then the other
    names."""
    words = entry.summary.split()
    if entry.type_notes:
        notes = argument_notes(entry)
        words += ["Arguments:"] + (notes if notes.endswith(".") else notes + ".").split()
    if entry.others:
        words += ["Also", "exported", "as"] + [f"{name}," for name in entry.others[:-1]] + [f"{entry.others[-1]}."]
    lines, line = [], "/*"
    for word in words:
        if len(line) + 1 + len(word) > 97:
            lines.append(line)
            line = "  "
        line += " " + word
    lines.append(line + " */")
    return lines


def render_header(built: list[EntryPoint]) -> str:
    out = [
        "/* InterfaceTavro.h: the exported entry points of libInterfaceTavro. */",
        f"/* {GENERATED_NOTE} */",
        f"#ifndef {HEADER_GUARD}",
        f"#define {HEADER_GUARD}",
        "",
        "/* Every entry point uses the standard Windows calling convention on 32-bit Windows. */",
        "/* Results. Every entry point returns one of these, unless its declaration's comment says",
        "   what it returns (TAVRO_Sys_Bloquear_Entradas, TAVRO_Serial_Obter_Estado_Com and the",
        "   calls that answer a question, such as TAVRO_Is_Read_Completed):",
        "     0   success;",
        "     1   a failure: an argument the library refused before sending anything (\"refused\"",
        "         below; its parameter-error word shows in the first four characters of",
        "         TAVRO_Obter_Estado_Impressora, and the day log's \"Parameter error\" line names the",
        "         argument), a refusal of the printer's own (its return code in",
        "         TAVRO_Obter_Estado_ImpressoraEX, its text from TAVRO_Obter_Mensagem_Erro), or no",
        "         answer; a call of the second command set (TAVRO_DKR_ECF_...) on a printer of",
        "         the native set returns 1 with nothing sent;",
        "     28  a printing error the printer reported (paper, cover), or a long command that",
        "         sent more \"still working\" frames than TAVRO_Serial_Configura_Comm_Timeout allows.",
        "   docs/BEHAVIOUR.md, \"Results and parameter-error words\"",
        "   (docs/BEHAVIOUR.md#results-and-parameter-error-words), lists each result and every",
        "   parameter-error word; README.md's \"Troubleshooting\" tells a refused argument from a",
        "   printer's refusal. */",
        "/* Arguments. Each argument's note in its declaration's comment gives its format, its",
        "   values or its length, and what the library does past them: \"cut\" (the text sent",
        "   is shortened without a word), \"refused\" (result 1, nothing sent) or \"sent as",
        "   given\". Texts are read in the host's code page (Windows-1252 / Latin-1, never",
        "   UTF-8); the printed ones are translated for the printer unless the note says",
        "   otherwise. A null text is refused unless its note says otherwise.",
        "   A text whose note begins \"number:\", \"range:\", \"count:\" or \"position:\" is read as a",
        "   number: after blanks, its leading digits (\"12abc\" is 12, \"000020\" is 20); a text",
        "   without a leading digit, holding a '|' or a minus sign, or with a decimal mark",
        "   between digits (\"18,00\") is refused, as is a value past the bound its note gives",
        "   (2147483647 where it gives none); a note that says \"digits only\" takes nothing but",
        "   digits. An amount or a quantity given with its count of decimals is brought to the",
        "   decimals the printer takes: the extra ones are cut, never rounded (a payment of",
        "   \"1234\" with 3 decimals pays 1.23). */",
        "/* The size given for a buffer that a call fills counts the terminating zero:",
        "   a buffer of that many bytes holds the longest text the call writes there. */",
        "/* Where an argument takes a code, a mode, a flag, a mask or a format, its declaration's",
        "   comment gives the values. docs/BEHAVIOUR.md lists every setting of InterfaceTavro.xml",
        "   (\"The settings of InterfaceTavro.xml\"); a sample with every setting at its default is",
        "   installed beside this header. examples/data_files.c writes the tax files of a day with",
        "   TAVRO_Obter_Dados_MF_MFD. */",
        "#if defined(_WIN32) && !defined(_WIN64)",
        "#define TAVRO_CALL __stdcall",
        "#else",
        "#define TAVRO_CALL",
        "#endif",
        "",
        "#if defined(_WIN32)",
        "#if defined(TAVRO_BUILDING_LIBRARY)",
        "#define TAVRO_API __declspec(dllexport)",
        "#else",
        "#define TAVRO_API __declspec(dllimport)",
        "#endif",
        "#else",
        "#define TAVRO_API __attribute__((visibility(\"default\")))",
        "#endif",
        "",
        "#ifdef __cplusplus",
        "extern \"C\" {",
        "#endif",
        "",
    ]
    # Every name is declared, the other names right under their entry point's, so that a C
    # caller of any exported name has its prototype (C and C++ accept the '_TAVRO_ZRP_' ones as
    # declarations; only the library's own definitions of them need asm labels).
    for entry in built:
        out += _comment(entry)
        for name in entry.names:
            out.append(f"TAVRO_API int TAVRO_CALL {name}({_params(entry)});")
        out.append("")
    out += [
        "#ifdef __cplusplus",
        "}",
        "#endif",
        "",
        f"#endif /* {HEADER_GUARD} */",
        "",
    ]
    return "\n".join(out)


def render_aliases(built: list[EntryPoint]) -> str:
    # Other names such as _TAVRO_ZRP_... are reserved identifiers in C++, so
    # the thunks carry neutral C++ names and get their exported name from an
    # asm label. Windows builds take the aliases from the .def file instead.
    out = [
        f"// {GENERATED_NOTE}",
        "#include \"InterfaceTavro.h\"",
        "",
        "#if !defined(_WIN32)",
        "",
    ]
    for entry in built:
        decl_params = _params(entry)
        call_args = ", ".join(entry.params)
        for alias_id, name in zip(entry.alias_ids, entry.others):
            thunk = f"tavro_alias_{alias_id}"
            out.append(f"extern \"C\" TAVRO_API int TAVRO_CALL {thunk}({decl_params}) __asm__(\"{name}\");")
            out.append(f"extern \"C\" TAVRO_API int TAVRO_CALL {thunk}({decl_params}) {{ return {entry.canonical}({call_args}); }}")
    if built and any(entry.others for entry in built):
        out.append("")
    out += ["#endif", ""]
    return "\n".join(out)


def render_logged_names(built: list[EntryPoint]) -> str:
    # One constant per built entry point, named like the entry point, holding
    # the name its call-log lines carry: the canonical name unless the table's
    # logged_name column says otherwise.
    out = [
        f"// {GENERATED_NOTE}",
        "#pragma once",
        "",
        "namespace api::logged {",
        "",
    ]
    for entry in built:
        logged = entry.logged_name or entry.canonical
        out.append(f"inline constexpr char {entry.canonical}[] = \"{logged}\";")
    out += ["", "}  // namespace api::logged", ""]
    return "\n".join(out)


def exported_names(built: list[EntryPoint]) -> list[str]:
    return sorted(name for entry in built for name in entry.names)


def render_version_script(built: list[EntryPoint]) -> str:
    names = [name for entry in built for name in entry.names]
    if not names:
        return "{\n  local: *;\n};\n"
    body = "".join(f"    {name};\n" for name in names)
    return "{\n  global:\n" + body + "  local: *;\n};\n"


def stdcall_symbol(entry: EntryPoint) -> str:
    # The 32-bit stdcall symbol: the name, '@' and the bytes of arguments; every argument kind
    # of the table (int, char, pointer) takes one 4-byte stack slot.
    return f"{entry.canonical}@{4 * len(entry.kinds)}"


def render_def(built: list[EntryPoint], stdcall: bool = False) -> str:
    # The 64-bit form names the plain symbols. The 32-bit form (stdcall) names the decorated
    # ones, which the linker's --kill-at exports undecorated: a table whose argument count
    # disagrees with a definition then fails the link instead of exporting a wrong entry.
    out = ["; " + GENERATED_NOTE, "LIBRARY InterfaceTavro", "EXPORTS"]
    for entry in built:
        internal = stdcall_symbol(entry) if stdcall else entry.canonical
        out.append(f"    {internal}")
        for name in entry.others:
            out.append(f"    {name}={internal}")
    return "\n".join(out) + "\n"


def render_import_def(built: list[EntryPoint]) -> str:
    # For the 32-bit import library: every name with the stdcall decoration a C caller's
    # declaration gives it, imported by its undecorated name (dlltool --kill-at).
    out = ["; " + GENERATED_NOTE, "LIBRARY InterfaceTavro.dll", "EXPORTS"]
    for entry in built:
        size = 4 * len(entry.kinds)
        for name in entry.names:
            out.append(f"    {name}@{size}")
    return "\n".join(out) + "\n"


def write_if_changed(path: Path, content: str) -> bool:
    try:
        if path.read_bytes() == content.encode("utf-8"):
            return False
    except FileNotFoundError:
        pass
    tmp = path.with_name(path.name + ".tmp")
    tmp.write_bytes(content.encode("utf-8"))
    os.replace(tmp, path)
    return True


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--table", required=True, type=Path)
    parser.add_argument("--api-dir", required=True, type=Path)
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--stdcall-def", action="store_true",
                        help="write the module-definition file for 32-bit Windows")
    args = parser.parse_args(argv)

    try:
        entries = load_table(args.table)
    except (TableError, OSError) as error:
        print(f"gen_exports: {error}", file=sys.stderr)
        return 1

    defined = find_built(args.api_dir)
    by_name = {name: entry for entry in entries for name in entry.names}
    problems = []
    for name, source in sorted(defined.items()):
        entry = by_name.get(name)
        if entry is None:
            problems.append(f"{source}: defines {name}, which is not in {args.table}")
        elif entry.canonical != name:
            problems.append(f"{source}: defines {name}, an other name of {entry.canonical}; "
                            f"define the canonical name, the alias is generated")
    problems += logged_name_problems(args.api_dir)
    if problems:
        for problem in problems:
            print(f"gen_exports: {problem}", file=sys.stderr)
        return 1
    built = [entry for entry in entries if entry.canonical in defined]

    args.out.mkdir(parents=True, exist_ok=True)
    outputs = {
        "InterfaceTavro.h": render_header(built),
        "aliases.cpp": render_aliases(built),
        "exports.map": render_version_script(built),
        "InterfaceTavro.def": render_def(built, args.stdcall_def),
        "logged_names.h": render_logged_names(built),
        "exported_names.txt": "".join(f"{name}\n" for name in exported_names(built)),
    }
    if args.stdcall_def:
        outputs["InterfaceTavro.imports.def"] = render_import_def(built)
    for name, content in outputs.items():
        write_if_changed(args.out / name, content)
    return 0


if __name__ == "__main__":
    sys.exit(main())
