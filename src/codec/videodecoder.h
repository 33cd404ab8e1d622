#pragma once

#include <cstdint>

// What the connection thread needs of a live-video decoder. CMultiCodec is
// the one in use; tests stand in their own.
class IVideoDecoder
{
public:
    virtual ~IVideoDecoder() = default;

    // 0 on success.
    virtual int InitDecoder(int width, int height, int codec) = 0;
    virtual void DeleteDecoder() = 0;
    // 0 when a picture of the set-up size was delivered into out.
    virtual int Decode(const uint8_t* data, uint8_t* out, int size, int width, int format) = 0;
};
