// How std::string crosses between the system and Python. Texts come from case
// files, which may hold bytes that are not UTF-8 (a comment or name written by
// an older tool). They are decoded as UTF-8 with the "surrogateescape" error
// handler, so every byte string reaches Python as a str, and the bytes that
// are not UTF-8 come back unchanged when such a str is passed in again. A str
// that holds other lone surrogates cannot be encoded and fits no binding
// (TypeError); bytes and bytearray objects are taken as they are.
//
// Every binding file includes this (through python/bindings.h) before it
// binds anything, so the whole module converts texts the same way.
#pragma once

#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>

namespace pybind11::detail {

template <> struct type_caster<std::string> : string_caster<std::string> {
    bool load(handle source, bool convert) {
        if (!source || !PyUnicode_Check(source.ptr())) {
            return string_caster<std::string>::load(source, convert);
        }
        // A str that is all ASCII holds its bytes as they are, and any other
        // valid one keeps its UTF-8 form once made: both are read in place.
        Py_ssize_t size = 0;
        if (const char* text = PyUnicode_AsUTF8AndSize(source.ptr(), &size)) {
            value.assign(text, static_cast<std::size_t>(size));
            return true;
        }
        // Lone surrogates: those "surrogateescape" made of bytes that are not
        // UTF-8 turn back into those bytes; others fit no binding.
        PyErr_Clear();
        auto encoded = reinterpret_steal<object>(
            PyUnicode_AsEncodedString(source.ptr(), "utf-8", "surrogateescape"));
        if (!encoded) {
            PyErr_Clear();
            return false;
        }
        value.assign(PyBytes_AS_STRING(encoded.ptr()),
                     static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
        return true;
    }

    static handle cast(const std::string& text, return_value_policy, handle) {
        const auto size = static_cast<Py_ssize_t>(text.size());
        // ASCII, as names, keys and descriptions almost always are, is copied
        // as it is; anything else is decoded.
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        handle decoded = ascii ? PyUnicode_FromKindAndData(PyUnicode_1BYTE_KIND, text.data(), size)
                               : PyUnicode_DecodeUTF8(text.data(), size, "surrogateescape");
        if (!decoded) {
            throw error_already_set();
        }
        return decoded;
    }
};

} // namespace pybind11::detail
