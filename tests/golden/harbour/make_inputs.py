# Writes the inputs of the small harbour scenario of the golden tests (depths positive down,
# uneven inflow factor, 27 inflow values, buildings, roughness and sediment from files).
# The committed files are its output; run it in this folder to make them again.
import math
nx, ny, dx = 48, 30, 4.0
def write(name, header, f):
    with open(name, "w") as out:
        out.write(header + "\n")
        for i in range(1, nx + 1):
            vals = [f(i, j) for j in range(1, ny + 1)]
            for k in range(0, ny, 10):
                out.write("".join("%8.2f" % v for v in vals[k:k+10]) + "\n")
def depth(i, j):      # depths positive down: 3 m offshore to a 2.5 m high shore, a quay basin
    d = 3.0 - 5.5 * (i - 1) / (nx - 1) + 0.4 * math.sin(j / 4.0)
    if 30 <= i <= 36 and 10 <= j <= 18: d = 1.5
    return d
def rough(i, j): return 0.0009 if i < 30 else 0.0016
def occ(i, j):
    if i >= 38 and (j % 6) in (1, 2, 3) and (i % 5) != 0: return 60.0 + (i % 3) * 15.0
    return 0.0
def mask(i, j): return 1.0 if (j <= 2 or j >= ny - 1 or 30 <= i <= 36 and j == 14) else 0.0
def coef(i, j): return 8.0 if i < 25 else 6.0
def grain(i, j): return 2.0 + 0.5 * ((i + j) % 3)
write("bathy.dat", "%5d%5d%10.2f%10.2f%10.2f" % (nx, ny, 500.0, 1200.0, dx), depth)
with open("rough.dat", "w") as out:
    out.write("roughness n^2\n")
    for i in range(1, nx + 1):
        vals = [rough(i, j) for j in range(1, ny + 1)]
        for k in range(0, ny, 10):
            out.write("".join("%8.5f" % v for v in vals[k:k+10]) + "\n")
write("occ.dat", "occupancy %", occ)
write("mask.dat", "non-erodible", mask)
write("coef.dat", "bed-load coefficient", coef)
with open("grain.dat", "w") as out:
    out.write("grain size, 0.1 mm\n")
    for i in range(1, nx + 1):
        vals = [grain(i, j) for j in range(1, ny + 1)]
        for k in range(0, ny, 10):
            out.write("".join("%8.5f" % v for v in vals[k:k+10]) + "\n")
ts = [0.6 * math.sin(math.pi * k / 13.0) ** 2 if k <= 13 else -0.05 * math.sin(math.pi * (k - 13) / 13.0) for k in range(27)]
with open("vornaquell.ctl", "w") as out:
    out.write("2.0 90.0 6.0         dtmax, comp_time, dtout [s]\n")
    out.write("0.8 1.2 27           inflow factor at j=1 and j=ny, number of series values\n")
    out.write(" ".join("%.3f" % v for v in ts[:14]) + "\n" + " ".join("%.3f" % v for v in ts[14:]) + "   surface [m]\n")
    out.write("bathy.dat            depths positive down\n1\n1 0.0\nrough.dat\n1 0.0\nocc.dat\n")
    out.write("yes\nmask.dat\n1 0.0\ncoef.dat\n0.0002\ngrain.dat\n0.38\n2.65\n")
