// CPython's limited API, the one way the module includes it.
#pragma once

#ifndef Py_LIMITED_API
#error "the module is built against the stable ABI: define Py_LIMITED_API"
#endif

#define PY_SSIZE_T_CLEAN
#include <Python.h>
