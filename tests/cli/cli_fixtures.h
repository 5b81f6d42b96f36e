#pragma once

// Pictures and in-process runs shared by the CLI's tests.

#include "cli/cli_output.h"
#include "cli/command_line.h"
#include "covers/jpeg_codec.h"
#include "covers/picture.h"
#include "covers/png_codec.h"
#include "support/cli_run.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>

namespace jz::test {

// A picture whose every pixel differs from its neighbours, weighted per
// channel, so that scaling and encoding have real work to do.
inline TPicture Gradient(int width, int height, int xWeight = 1, int yWeight = 1) {
  TPicture picture;
  picture.Allocate(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = picture.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * xWeight);
      p[1] = static_cast<std::uint8_t>(y * yWeight);
      p[2] = static_cast<std::uint8_t>(x + y);
    }
  }
  return picture;
}

inline QByteArray GradientPng(int width, int height, int xWeight = 1, int yWeight = 1) {
  QByteArray out;
  EXPECT_TRUE(EncodePng(Gradient(width, height, xWeight, yWeight), out).Ok());
  return out;
}

inline QByteArray GradientJpeg(int width, int height, int xWeight = 1, int yWeight = 1) {
  QByteArray out;
  EXPECT_TRUE(EncodeJpeg(Gradient(width, height, xWeight, yWeight), 90, out).Ok());
  return out;
}

// One in-process run: the exit status and what went to stdout and stderr.
inline TCliRun RunInProcess(const QStringList& args) {
  cli::TOutputCapture capture;
  TCliRun run;
  run.Exit = cli::RunCommandLine(args);
  run.Out = capture.Out;
  run.Err = QString::fromUtf8(capture.Err);
  return run;
}

}  // namespace jz::test
