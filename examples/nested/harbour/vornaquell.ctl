1.0 480.0 60.0        dtmax, comp_time, dtout [s]
1.0 1.0 2             the boundary comes from inflow.csv (vornaquell --inflow inflow.csv)
0.0 0.0               unused with --inflow
bathy.dat             bathymetry (bed elevation, m), 10 m cells
0                     0: elevations positive up
0 0.0004              uniform roughness, n = 0.02
none
0 0.0                 no buildings
none
no                    no sediment
