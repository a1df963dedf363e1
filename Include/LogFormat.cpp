// The one instance of the record formatter that VXLog.h declares; built into
// every library that writes records without linking VXBase, too.

#include "Include/VXLog.h"

#include <fmt/format.h>

template void fmt::detail::vformat_to<char>(fmt::detail::buffer<char>&, fmt::basic_string_view<char>,
                                            fmt::basic_format_args<fmt::buffer_context<char>>,
                                            fmt::detail::locale_ref);
