// The WAV writer's public interfaces: the one header a host includes besides the platform's.
//
// A host creates the writer under CLSID_ZelvoWavWriter (through the module's class factory),
// names the output with IFileSinkFilter, sets the range and an optional sink through
// IWavWriterConfig, and finishes the output or reads the position through IWavWriterControl.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <dshow.h>

// {6DE22A90-FCE0-4666-8AF6-F836622FF7CD}
inline constexpr CLSID CLSID_ZelvoWavWriter = {
    0x6DE22A90, 0xFCE0, 0x4666, {0x8A, 0xF6, 0xF8, 0x36, 0x62, 0x2F, 0xF7, 0xCD}};
// {E0154938-E77C-48BB-8190-3BE4F7C2C8B0}
inline constexpr IID IID_IWavWriterControl = {
    0xE0154938, 0xE77C, 0x48BB, {0x81, 0x90, 0x3B, 0xE4, 0xF7, 0xC2, 0xC8, 0xB0}};
// {D92E6C95-482E-4327-9232-33A2A839177F}
inline constexpr IID IID_IWavWriterConfig = {
    0xD92E6C95, 0x482E, 0x4327, {0x92, 0x32, 0x33, 0xA2, 0xA8, 0x39, 0x17, 0x7F}};
// {7C5ECE6E-EA34-4D9B-8510-8D4FA1E8968E}
inline constexpr IID IID_IWavWriterSink = {
    0x7C5ECE6E, 0xEA34, 0x4D9B, {0x85, 0x10, 0x8D, 0x4F, 0xA1, 0xE8, 0x96, 0x8E}};

// Finishes the output at once and reports how far the stream has been consumed.
struct IWavWriterControl : public IUnknown {
    // Completes the output: the file gets its final header and is closed (an output without
    // data is deleted), or the sink is closed. Nothing is left to finish afterwards.
    virtual HRESULT STDMETHODCALLTYPE Finish() = 0;
    // Bytes of the incoming stream consumed so far (skipped before the range or delivered).
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG *position) = 0;
};

// The sink a host installs to receive the range's raw sample bytes instead of a WAV file.
// The writer calls Open (mode 1 and the file name, when one is set), Write and Close; the
// other methods only hold their places.
struct IWavWriterSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX *format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX *format) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(LONG mode, BSTR name) = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG offset, DWORD origin, LONGLONG *position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Tell(LONGLONG *position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Read(LONG count, BYTE *data, LONG *done) = 0;
    virtual HRESULT STDMETHODCALLTYPE Flush() = 0;
    // The bytes are valid only during the call.
    virtual HRESULT STDMETHODCALLTYPE Write(LONG count, const BYTE *data, LONG *done) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

// The time range (100 ns units; a stop of 0 means no end) and the sink. Times take effect
// at the next connection of the input pin; the sink at once.
struct IWavWriterConfig : public IUnknown {
    // The first argument is reserved and not read.
    virtual HRESULT STDMETHODCALLTYPE SetSink(DWORD reserved, IUnknown *sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStartTime(REFERENCE_TIME start) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStartTime(REFERENCE_TIME *start) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStopTime(REFERENCE_TIME stop) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetStopTime(REFERENCE_TIME *stop) = 0;
};
