#!/usr/bin/env python3
"""Reads a Wavefront OBJ file on its own terms and prints its vertex count, face
count and bounding box, one figure per line."""
import sys


def main(path):
    vertices = []
    faces = 0
    with open(path, encoding="ascii") as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "v":
                vertices.append(tuple(float(x) for x in parts[1:4]))
            elif parts[0] == "f":
                corners = [int(p.split("/")[0]) for p in parts[1:]]
                if any(c < 1 or c > len(vertices) for c in corners):
                    print("bad face", line.strip())
                    return 1
                faces += len(corners) - 2
    print("vertices", len(vertices))
    print("faces", faces)
    lo = [min(v[i] for v in vertices) for i in range(3)]
    hi = [max(v[i] for v in vertices) for i in range(3)]
    print("min %g %g %g" % tuple(lo))
    print("max %g %g %g" % tuple(hi))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
