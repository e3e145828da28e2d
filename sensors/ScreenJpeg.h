#pragma once
// JPEG encoding of a screen picture (libjpeg-turbo), for the station link's remote view.
#include <string>

class QImage;

// Encodes the picture as a baseline JPEG of the given quality (1..100) into `jpeg`.
// False for a null picture or when the encoder fails; `jpeg` is then empty.
bool EncodeJpeg(const QImage& picture, std::string& jpeg, int quality = 75);
