2.0 90.0 6.0         dtmax, comp_time, dtout [s]
0.8 1.2 27           inflow factor at j=1 and j=ny, number of series values
0.000 0.034 0.130 0.264 0.406 0.525 0.591 0.591 0.525 0.406 0.264 0.130 0.034 0.000
-0.012 -0.023 -0.033 -0.041 -0.047 -0.050 -0.050 -0.047 -0.041 -0.033 -0.023 -0.012 0.000   surface [m]
bathy.dat            depths positive down
1
1 0.0
rough.dat
1 0.0
occ.dat
yes
mask.dat
1 0.0
coef.dat
0.0002
grain.dat
0.38
2.65
