#!/usr/bin/python3
"""Reference colorimetry for the picture-control tests, in double precision.

  npm xR yR xG yG xB yB xW yW
      the XYZ-to-RGB matrix of a display: the inverse of its normalised
      primary matrix; prints the rows R, G, B (columns X, Y, Z)
  bradford xW yW
      the Bradford adaptation from D65 (0.3127, 0.3290) to the white
      (xW, yW), both at Y = 100; prints the rows X, Y, Z

Numbers are printed as one line separated by blanks.
"""
import sys

import numpy as np


def xyz(x, y):
    return np.array([x / y, 1.0, (1.0 - x - y) / y]) * 100.0


def npm(x_r, y_r, x_g, y_g, x_b, y_b, x_w, y_w):
    primaries = np.array([[x, y, 1.0 - x - y] for x, y in ((x_r, y_r), (x_g, y_g), (x_b, y_b))]).T
    weights = np.linalg.solve(primaries, xyz(x_w, y_w) / 100.0)
    return primaries * weights


def bradford(x_w, y_w):
    cone = np.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]])
    gain = (cone @ xyz(x_w, y_w)) / (cone @ xyz(0.3127, 0.3290))
    return np.linalg.inv(cone) @ np.diag(gain) @ cone


def main(argv):
    values = [float(v) for v in argv[2:]]
    if argv[1] == "npm" and len(values) == 8:
        result = np.linalg.inv(npm(*values))
    elif argv[1] == "bradford" and len(values) == 2:
        result = bradford(*values)
    else:
        sys.exit(__doc__)
    print(" ".join("%.12g" % v for v in result.flatten()))


if __name__ == "__main__":
    main(sys.argv)
