5.0 420.0 60.0                  dtmax, comp_time, dtout [s]
1.0 1.0 27                    inflow factor at j=1 and j=ny, number of series values
-0.002 -0.00669 -0.02123 -0.05538 -0.12785 -0.25369 -0.43285 -0.63069 -0.77692 -0.78423 -0.58654 -0.175 0.41008 1.104 1.84038 2.55731 3.19262 3.68008 3.95285 3.97215 3.743 3.307 2.73854 2.12646 1.54908 1.05785 0.676 surface [m] every 16.1538 s, from wave.csv
bathy.dat                     bathymetry: bed elevation above still water [m]
0                             0: the file holds elevations, positive up
1 0.0                         roughness n^2 from the file
rough.dat                     roughness file (n^2)
1 0.0                         building occupancy from the file
occ.dat                       occupancy file [% of the cell]
yes                           sediment switch: move the bed
mask.dat                      non-erodible mask
0 8.0                         uniform bed-load coefficient and grain size
none
0.0002                        grain diameter [m]
none
0.4                           porosity
2.65                          relative density
