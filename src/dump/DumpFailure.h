#pragma once

// Thrown when the dump itself detected a failure; the progress state's error text
// says what went wrong.
struct DumpFailure final
{
};
