// Command-line option parser.
#pragma once

#include "zirp-types.h"

struct argtbl {
    const char *name;  // option name without the leading '-'
    ULONG type;        // 1..7; options of one type exclude each other
};

// Results of parse_args, read as flags by main().
constexpr ULONG ARGS_HELP = 1;
constexpr ULONG ARGS_GO_ON = 2;
constexpr ULONG ARGS_ERROR = 256;

extern const argtbl default_arg_table[];

ULONG parse_args(int argc, char **argv);
const argtbl *match_arg(const char *argument);
LONG cmp_str_nocase(const char *left, const char *right);
void sort_args(argtbl *args, ULONG argsize);
LONG get_maxwin(const char *txtmaxwin);
