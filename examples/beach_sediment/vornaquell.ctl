5.0 160.0 10.0        dtmax, comp_time, dtout [s]
1.0 1.0 17            inflow factor at j=1 and j=ny, number of series values
0.0 0.15 0.4 0.7 0.9 1.0 0.95 0.8 0.6 0.4 0.25 0.15 0.05 0.0 -0.05 -0.05 0.0   surface [m] every 10 s
bathy.dat             bathymetry (bed elevation, m)
0                     0: file holds elevations positive up
1 0.0004              roughness from file (1), uniform n^2 otherwise
rough.dat
1 0.0                 occupancy from file (1)
occ.dat
yes                   sediment switch: move the bed
mask.dat              non-erodible mask
0 8.0                 uniform bed-load coefficient and grain size (0) or files
none
0.0002                grain diameter [m]
none
0.4                   porosity
2.65                  relative density
